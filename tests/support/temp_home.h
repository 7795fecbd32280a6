#pragma once

#include <QString>
#include <QTemporaryDir>

namespace tabulon::test {

// Points HOME and the XDG folders at a fresh temporary folder for the whole test program.
// Created once by main(); tests that need a path of their own use a QTemporaryDir.
class TempHome
{
public:
    TempHome();
    QString path() const;

private:
    QTemporaryDir dir_;
};

// The temporary home of the running test program.
QString temp_home();

}  // namespace tabulon::test
