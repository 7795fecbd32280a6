#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// What every fuzz target needs around its one call.

// Switches the log off: lines about unusable values would cost more time than the reading.
void fuzz_quiet_logs();

// The input as a file named `name` in a folder of the process's own, rewritten for every input:
// the readers under test take paths, as the program gives them.
QString fuzz_input_file(const std::uint8_t* data, std::size_t size, const QString& name);
