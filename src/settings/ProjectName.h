#pragma once

#include <QString>

// A project name becomes a file name (<name>.ini), a folder name (Reports/<name>) and an engine
// argument, and it may come from a project file that someone sent. This is the one check every
// command uses before it turns a name into a path.
//
// Returns an empty text when the name can be used, else why it cannot. A name is refused when it
// holds a path separator or a character that Windows or Linux refuses in file names (control
// characters, < > : " / \ | ? *), when it is "." or "..", or when it is empty.
QString projectNameProblem(const QString& name);
