#pragma once

#include "platform/IoError.h"
#include "settings/ProjectSettings.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// One setting line of a project file: the key (blanks trimmed, brackets removed, lower-cased) and
// the value (blanks trimmed).
struct SettingLine
{
    QString key;
    QString value;
};

// Calls visit for each line of text, in order. A line ends at CR or at CR LF; LF alone does not end
// a line. The end marks are not part of the line.
void forEachProjectFileLine(QStringView text, const std::function<void(QStringView line)>& visit);

// The setting a line carries, if any: the line must pass the test "^\s*\[" and hold " = ".
std::optional<SettingLine> parseSettingLine(QStringView line);

// Applies every setting line of text, in file order, by the reader's rule table; lines whose key
// names no setting (the fixed engine lines among them) change nothing.
void applyProjectFileText(ProjectSettings& settings, QStringView text);

// Reads the project file at path (system code page) and applies its setting lines. The caller resets
// the settings first. A file that cannot be opened or read is returned as an error, with the settings
// left as they were.
IoStatus readProjectFile(const QString& path, ProjectSettings& settings);
