/*
 * Makes a path absolute, putting the work folder of the run target in place of a leading "~".
 */
#include "channel_builder/CbRunSettings.h"

#include "framework/PathHelpers.h"

#include <QRegularExpression>

QString CbRunSettings::ExpandHomePath(const QString& path, bool* reachable) const {
    QString home;
    bool here = true;
    if (runTarget != kRemoteTarget) {
        home = localWorkFolder + QLatin1Char('/');
    } else if (!mappedRemoteWorkFolder.isEmpty()) {
        home = mappedRemoteWorkFolder + QLatin1Char('/');
    } else {
        home = remoteWorkFolder + QLatin1Char('/');
        // A remote folder without a local mapping is reported as unreachable, even for a path
        // without "~".
        here = false;
    }
    static const QRegularExpression leadingTilde(QStringLiteral("^~"));
    QString expanded = path;
    expanded.replace(leadingTilde, home);
    if (reachable) *reachable = here;
    return harlo::MakeAbsolutePath(expanded, projectFolder);
}
