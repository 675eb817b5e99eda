#include "Functions.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace peltaro {

QString AppPath;
QString ResourcePath;
QString DataPath;
const QString ProductTitle = QStringLiteral("Quorinex Peltaro");

void InitPaths()
{
    const QString Exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    AppPath = QFileInfo(Exe).absolutePath() + QLatin1Char('/');
    ResourcePath = AppPath + QStringLiteral("Resource/");
    DataPath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/') +
               ProductTitle + QLatin1Char('/');
    // Only the last level is made; a missing documents folder shows up later as a
    // failed read or write in the data folder.
    QDir().mkdir(DataPath);
}

} // namespace peltaro
