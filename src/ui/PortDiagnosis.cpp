/*
 * Turns a port name, the system's reason and its error number into one message, adding a second
 * line about the owning group when access was refused.
 */
#include "ui/PortDiagnosis.h"

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>

#include "device/PortNames.h"

namespace strandix {
namespace {

// The name of the group that owns the device, or "" when it cannot be told.
QString OwningGroup(const std::string& device) {
  struct stat info {};
  if (::stat(device.c_str(), &info) != 0) return {};
  // getgrgid() answers from storage that a later call may overwrite, so the name is copied into
  // the QString at once. An id with no group entry gives null, and the number itself is returned
  // below.
  if (const group* owner = ::getgrgid(info.st_gid)) return QString::fromLocal8Bit(owner->gr_name);
  return QString::number(info.st_gid);
}

}  // namespace

QString DescribePortFailure(const QString& port, const QString& systemReason, std::uint32_t errorCode) {
  const std::string device = PortDevicePath(ReadComPortNumber(port.toStdString()));
  if (device.empty()) {
    return QObject::tr("%1 names no serial device.").arg(port.isEmpty() ? QObject::tr("The port") : port);
  }
  const QString path = QString::fromStdString(device);
  QString text = QObject::tr("%1 is %2").arg(port, path);
  if (systemReason.isEmpty()) return text;
  text += QStringLiteral(": ") + systemReason;
  if (errorCode == EACCES) {
    // stat() needs no read or write permission on the device itself, so the group can be found
    // although opening was refused.
    const QString group = OwningGroup(device);
    if (!group.isEmpty()) {
      text += QObject::tr("\n%1 belongs to the group \"%2\": your user must be a member of it "
                          "(for example: sudo usermod -aG %2 $USER, then log in again).")
                  .arg(path, group);
    }
  }
  return text;
}

}  // namespace strandix
