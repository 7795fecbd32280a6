#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

namespace tabulon::test {

// Writes `content` to `path`, creating the folders above it; fails the test when it cannot.
inline void write_test_file(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// The content of `path`, or "<fehlt>" when it cannot be read.
inline QByteArray read_test_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<fehlt>";
    return file.readAll();
}

}  // namespace tabulon::test
