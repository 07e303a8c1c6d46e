#pragma once

#include "platform/IoError.h"
#include "settings/ProductIdentity.h"
#include "settings/ProjectSettings.h"

#include <QString>

// The complete text of the project file for these settings: two header lines, the setting lines
// and the six fixed engine lines, each ended by CR LF.
QString buildProjectFileText(const ProjectSettings& settings, const ProductIdentity& identity);

// Writes <ProjectName>.ini in workFolder, in the system code page, replacing an existing file
// atomically. A name that cannot be a file name, or any write failure, is returned with the path and
// the reason; an existing file is then left as it was.
IoStatus saveProjectFile(const QString& workFolder, const ProjectSettings& settings, const ProductIdentity& identity);
