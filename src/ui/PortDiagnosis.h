#pragma once
// The detail of a failed job's message: which device the chosen COM port stands for and what
// the system said about it, so the technician sees the cause and not only the symptom.

#include <QObject>
#include <QString>

#include <cstdint>

namespace strandix {

// "COM7 is /dev/ttyS6: No such file or directory". For a device the user may not open (errorCode
// EACCES, whatever language the reason is in), also the group that owns it and that the user must
// belong to. Without a reason only the device is named; a port that names no device says so.
QString DescribePortFailure(const QString& port, const QString& systemReason, std::uint32_t errorCode);

}  // namespace strandix
