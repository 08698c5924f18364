// The desktop side of hostile input: Save over a file the user may not write is refused with the
// reason, and diagnosing a port behind a network serial server that never answers leaves the
// window free while the check waits.
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "device/hostile_server.h"
#include "file_system_user.h"
#include "ui/DiagnoseDialog.h"
#include "ui/support/FrameFixture.h"

using namespace strandix;
using namespace strandix::test;

namespace {

QByteArray FileContent(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class HostileInputsTest : public QObject {
  Q_OBJECT

 private slots:
  void saveOverAReadOnlyFileIsRefusedWithTheReason() {
    UseTemporarySettings();
    FrameFixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath("station.txt");
    std::ofstream(path.toStdString()) << "old\r\n";
    QCOMPARE(::chown(path.toLocal8Bit().constData(), testing::OrdinaryUid(), testing::OrdinaryGid()), 0);
    QCOMPARE(::chmod(path.toLocal8Bit().constData(), 0444), 0);
    QCOMPARE(::chmod(dir.path().toLocal8Bit().constData(), 0777), 0);
    bool saved = true;
    {
      const testing::AsOrdinaryUser user;
      saved = f.frame->SaveDocument(path);
    }
    QVERIFY(!saved);
    QCOMPARE(f.modals.Texts(), QStringList{QString("Cannot write '%1'").arg(path)});
    QCOMPARE(f.modals.seen[0].informativeText, QString("Permission denied."));
    QCOMPARE(FileContent(path), QByteArray("old\r\n"));
  }

  void diagnosingASilentNetworkServerDoesNotHoldTheWindow() {
    testing::HostileServer server({});  // takes the connection and never answers
    QTemporaryDir ports;
    std::ofstream(ports.filePath("COM20").toStdString()) << server.Url(true) << "\n";
    qputenv("STRANDIX_PORTS_DIR", ports.path().toUtf8());
    QElapsedTimer timer;
    timer.start();
    DiagnoseDialog dialog("COM20", nullptr);
    QVERIFY(timer.elapsed() < 1000);
    QVERIFY(dialog.FindingsText().startsWith("Asking the network serial server " + QString::fromStdString(server.Url(true))));
    QTRY_VERIFY_WITH_TIMEOUT(dialog.FindingsText().contains("FAIL the server: the server did not answer the line settings"),
                             10000);
    QVERIFY(dialog.FindingsText().contains("OK   the server accepts a connection on port"));
    qunsetenv("STRANDIX_PORTS_DIR");
  }
};

QTEST_MAIN(HostileInputsTest)
#include "test_hostile_inputs.moc"
