// Writes the program's icon as a hicolor icon theme tree, for installing: <folder>/scalable/apps/<name>.svg
// and <folder>/<n>x<n>/apps/<name>.png at the sizes desktops look for. The shapes are the ones the
// window icon is drawn from (src/ui/AppIcon.cpp), so the installed icons cannot drift from it.
//   write_icons <folder> <name>

#include "ui/AppIcon.h"

#include <QDir>
#include <QSaveFile>
#include <QString>

#include <cstdio>

namespace {

bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fputs("usage: write_icons <folder> <name>\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    bool ok = writeFile(folder + QStringLiteral("/scalable/apps/") + name + QStringLiteral(".svg"), appIconSvg());
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString sizeFolder = QString::number(size) + u'x' + QString::number(size);
        const QString path = folder + u'/' + sizeFolder + QStringLiteral("/apps/") + name + QStringLiteral(".png");
        QDir().mkpath(QFileInfo(path).path());
        ok = appIconImage(size).save(path, "PNG") && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "write_icons: could not write the icons into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
