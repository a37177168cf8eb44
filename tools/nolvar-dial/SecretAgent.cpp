#include "SecretAgent.h"

#include <QDBusObjectPath>

namespace dial {

namespace {
// NMSecretAgentGetSecretsFlags: the previous secrets failed, new ones are asked for.
constexpr uint RequestNew = 0x2;
} // namespace

QString SecretAgent::introspect(const QString&) const
{
    return QStringLiteral(R"(<interface name="org.freedesktop.NetworkManager.SecretAgent">
<method name="GetSecrets"><arg name="connection" type="a{sa{sv}}" direction="in"/>
<arg name="connection_path" type="o" direction="in"/><arg name="setting_name" type="s" direction="in"/>
<arg name="hints" type="as" direction="in"/><arg name="flags" type="u" direction="in"/>
<arg name="secrets" type="a{sa{sv}}" direction="out"/></method>
<method name="CancelGetSecrets"><arg name="connection_path" type="o" direction="in"/>
<arg name="setting_name" type="s" direction="in"/></method>
<method name="SaveSecrets"><arg name="connection" type="a{sa{sv}}" direction="in"/>
<arg name="connection_path" type="o" direction="in"/></method>
<method name="DeleteSecrets"><arg name="connection" type="a{sa{sv}}" direction="in"/>
<arg name="connection_path" type="o" direction="in"/></method>
</interface>)");
}

bool SecretAgent::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (message.interface() != SecretAgentInterface)
        return false;
    if (message.member() != QLatin1String("GetSecrets")) {
        // Nothing is kept, so there is nothing to save, delete or stop asking for.
        connection.send(message.createReply());
        return true;
    }
    const QVariantList args = message.arguments();
    const QString path = qvariant_cast<QDBusObjectPath>(args.value(1)).path();
    const QString setting = args.value(2).toString();
    const uint flags = args.value(4).toUInt();
    if (path != m_profile.path) {
        // Another profile's secrets are another agent's business.
        connection.send(message.createErrorReply(NoSecrets, QStringLiteral("not this agent's connection")));
        return true;
    }
    if (m_answered || (flags & RequestNew)) {
        // The password was tried and failed: sending it again would only repeat the same refusal.
        connection.send(message.createErrorReply(UserCanceled, QStringLiteral("the password was refused")));
        m_refused();
        return true;
    }
    m_answered = true;
    connection.send(message.createReply(QVariant::fromValue(secretsFor(m_profile, setting, m_password))));
    return true;
}

} // namespace dial
