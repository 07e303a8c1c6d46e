#pragma once

#include <QString>

// The seam to the operating system for what the core needs. Each platform has its own .cpp file.
namespace Platform {

// The suffix of executable files: ".exe" on Windows, empty elsewhere.
QString executableSuffix();

// The folder that holds the running executable, without a trailing separator.
QString applicationFolder();

// The short (8.3) form of an existing path where the file system has one; elsewhere the path itself.
QString shortPath(const QString& path);

} // namespace Platform
