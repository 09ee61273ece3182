#pragma once
// Deployment settings of the module: the role password and the server, user
// and password of a connection the module opens itself. They come from the
// environment (TALMO_ROLE_PASSWORD, TALMO_SERVER_NAME, TALMO_USER_NAME,
// TALMO_PASSWORD) or from "talmo.ini" beside the module or the host program
// (section [database], keys role_password, server_name, user_name, password);
// the environment wins. They are never logged, shown or put in messages.
#include <QString>

namespace talmo::shell {

struct DeploymentSettings {
    QString rolePassword;
    QString serverName;
    QString userName;
    QString password;
};

// Read on every call: a changed file or environment takes effect at once.
DeploymentSettings deploymentSettings();

// Folder of the running program's executable.
QString hostExecutableDir();

} // namespace talmo::shell
