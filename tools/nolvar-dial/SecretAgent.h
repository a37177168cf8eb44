// The dialer's own secret agent: it hands NetworkManager the typed password once for one profile.
#pragma once

#include "Profiles.h"

#include <QDBusVirtualObject>

#include <functional>

namespace dial {

// Answers NetworkManager's secret requests for one profile: the password the first time, a refusal after that.
class SecretAgent : public QDBusVirtualObject {
public:
    SecretAgent(Profile profile, QString password, std::function<void()> refused)
        : m_profile(std::move(profile))
        , m_password(std::move(password))
        , m_refused(std::move(refused))
    {}

    QString introspect(const QString&) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    Profile m_profile;
    QString m_password;
    std::function<void()> m_refused;
    bool m_answered = false;
};

} // namespace dial
