// The application object as the program builds it announces the desktop entry it is started
// from, so compositors and task bars can match its windows to that entry's name and icon: the
// entry's id on Wayland, its StartupWMClass against the X11 window class (which Qt takes from
// the application name).

#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include "app.h"
#include "core/providers/adapters/dispatch.h"
#include "core/settings/memory_credential_store.h"
#include "ui/main_window.h"

class AppIdentityTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void names_the_packaged_desktop_entry();
};

namespace {

// The desktop entry in packaging/, the one installed under share/applications/.
QFileInfo packaged_entry() {
    const QDir packaging(QStringLiteral(ORVANTA_PACKAGING_DIR));
    const QStringList entries = packaging.entryList({QStringLiteral("*.desktop")}, QDir::Files);
    return entries.size() == 1 ? QFileInfo(packaging.filePath(entries.front())) : QFileInfo();
}

QString entry_value(const QFileInfo& entry, const QString& key) {
    QFile file(entry.filePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    const QString prefix = key + QLatin1Char('=');
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size());
        }
    }
    return {};
}

}  // namespace

void AppIdentityTest::names_the_packaged_desktop_entry() {
    const QFileInfo entry = packaged_entry();
    QVERIFY2(entry.exists(), "packaging/ holds exactly one desktop entry");
    // Its file name is its id.
    QCOMPARE(QGuiApplication::desktopFileName(), entry.completeBaseName());
    QCOMPARE(QGuiApplication::applicationName(),
             entry_value(entry, QStringLiteral("StartupWMClass")));
}

int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!home.isValid()) {
        return 1;
    }
    orvanta::OrvantaApp app(argc, argv, [&] {
        orvanta::ui::WindowServices services;
        services.home_dir = home.path().toStdString();
        services.credentials = std::make_shared<orvanta::MemoryCredentialStore>();
        services.providers = std::shared_ptr<const orvanta::ProviderRegistry>(
            &orvanta::PROVIDER_MODULES, [](const orvanta::ProviderRegistry*) {});
        services.pause = [](int) {};
        return services;
    });
    AppIdentityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_app_identity.moc"
