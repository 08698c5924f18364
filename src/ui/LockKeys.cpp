#include "ui/LockKeys.h"

#include <QGuiApplication>

#ifdef STRANDIX_HAVE_X11
#include <X11/XKBlib.h>
#endif

namespace strandix {

std::optional<LockKeyStates> QueryLockKeys() {
#ifdef STRANDIX_HAVE_X11
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return std::nullopt;
  unsigned int indicators = 0;
  if (XkbGetIndicatorState(display, XkbUseCoreKbd, &indicators) != Success) return std::nullopt;
  // The core keyboard's first three indicators are the Caps, Num and Scroll lamps.
  return LockKeyStates{(indicators & 0x1u) != 0, (indicators & 0x2u) != 0,
                       (indicators & 0x4u) != 0};
#else
  return std::nullopt;
#endif
}

}  // namespace strandix
