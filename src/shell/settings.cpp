/*
 * Finds the deployment settings by reading the first talmo.ini present, then laying the
 * environment variables over it. The host program's folder is searched before the module's own.
 */
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <dlfcn.h>

namespace talmo::shell {

namespace {
QString moduleDir() {
    Dl_info info{};
    // Asks the dynamic linker which file contains this function, which gives the module's path
    // even when another program has loaded it.
    if (dladdr(reinterpret_cast<void*>(&deploymentSettings), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return {};
}
} // namespace

QString hostExecutableDir() {
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return QFileInfo(exe.symLinkTarget()).absolutePath();
}

DeploymentSettings deploymentSettings() {
    DeploymentSettings s;
    // The first file found supplies all four values; the two files are not merged, so a key
    // missing there stays empty.
    for (const QString& dir : {hostExecutableDir(), moduleDir()}) {
        const QString path = QDir(dir).filePath(QStringLiteral("talmo.ini"));
        if (dir.isEmpty() || !QFileInfo::exists(path))
            continue;
        QSettings ini(path, QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("database"));
        s.rolePassword = ini.value(QStringLiteral("role_password")).toString();
        s.serverName = ini.value(QStringLiteral("server_name")).toString();
        s.userName = ini.value(QStringLiteral("user_name")).toString();
        s.password = ini.value(QStringLiteral("password")).toString();
        break;
    }
    auto env = [](const char* name, QString& into) {
        // A variable that is set but empty still counts and replaces the file's value with an
        // empty string.
        if (qEnvironmentVariableIsSet(name))
            into = qEnvironmentVariable(name);
    };
    env("TALMO_ROLE_PASSWORD", s.rolePassword);
    env("TALMO_SERVER_NAME", s.serverName);
    env("TALMO_USER_NAME", s.userName);
    env("TALMO_PASSWORD", s.password);
    return s;
}

} // namespace talmo::shell
