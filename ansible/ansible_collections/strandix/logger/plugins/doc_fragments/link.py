# -*- coding: utf-8 -*-
# Copyright: 2026 The StrandixSetup developers

from __future__ import absolute_import, division, print_function
__metaclass__ = type


class ModuleDocFragment(object):
    # The options every module of the collection takes to reach a logger (LINK_ARGUMENT_SPEC in
    # module_utils/strandix.py); the password is documented by each module, as each uses it its way.
    DOCUMENTATION = r'''
options:
  device:
    description:
      - The logger's device for this run, passed as C(--device) to C(strandix-cli) - a serial
        device such as C(/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0), or
        C(rfc2217://HOST:PORT) or C(socket://HOST:PORT) of a network serial server.
      - Without it the device is what I(port) maps to on the controller.
    type: str
  port:
    description:
      - The COM port name, C(COM1) to C(COM255), as C(strandix-cli --port) takes it.
    type: str
  baud:
    description:
      - The PC baud rate. C(strandix-cli) uses 115200 when it is not given.
    type: int
    choices: [1200, 2400, 9600, 19200, 38400, 57600, 115200]
  cli:
    description:
      - The path of C(strandix-cli); by default it is looked up in the controller's PATH.
    type: path
'''
