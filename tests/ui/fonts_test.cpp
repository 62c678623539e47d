#include "ui/fonts.h"

#include <QTest>
#include <QtGlobal>

using kestavo::FontConfigurationReader;

class FontsTest : public QObject {
    Q_OBJECT

  private slots:
    void cleanup() { qunsetenv("DESKTOP_STARTUP_ID"); }

    void readerReadsOnASecondThread() {
        FontConfigurationReader reader;
#ifdef Q_OS_LINUX
        QVERIFY(reader.started());
#endif
        reader.wait();
        reader.wait();  // a second wait, and the destructor's, find nothing to join
    }

    // Qt takes the startup-notification id out of the environment while it
    // starts, which must not meet fontconfig's reads of the environment.
    void readerStepsAsideForAStartupId() {
        qputenv("DESKTOP_STARTUP_ID", "kestavo-test_TIME0");
        FontConfigurationReader reader;
        QVERIFY(!reader.started());
    }
};

QTEST_GUILESS_MAIN(FontsTest)
#include "fonts_test.moc"
