// Draws the desk's emblem as the PNG icons of the hicolor theme, at build time:
//   kest_render_icons OUTPUT_FOLDER NAME SIZE...
// writes OUTPUT_FOLDER/SIZExSIZE/apps/NAME.png for each size.
#include "desk/Logo.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: kest_render_icons OUTPUT_FOLDER NAME SIZE...\n");
        return 64;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString file = out.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        if (size <= 0 || !out.mkpath(folder) || !kest::logoImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "kest_render_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
