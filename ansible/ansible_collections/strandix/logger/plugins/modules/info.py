#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: 2026 The StrandixSetup developers

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: info
short_description: Read a data logger's serial number, model, firmware and whole configuration
version_added: "1.0.0"
description:
  - Reads the logger's configuration as C(strandix-cli retrieve --json) does, and returns it
    with the serial number, model and firmware the logger reported. The logger is only read.
  - The module runs on the controller, so use C(connection=local) on the play or C(delegate_to=localhost) on the task.
extends_documentation_fragment:
  - strandix.logger.link
options:
  password:
    description:
      - The logger's security password, for a protected logger.
    type: str
  show_secrets:
    description:
      - Return the passwords and the modem PIN the logger reports as they are. By default each
        one that is set is returned as C(********), so that results and facts never hold them.
    type: bool
    default: false
notes:
  - Supports check mode (the module never writes to the logger).
requirements:
  - C(strandix-cli) of StrandixSetup on the controller
author:
  - The StrandixSetup developers (@strandix)
seealso:
  - module: strandix.logger.config
'''

EXAMPLES = r'''
- name: Read the logger
  strandix.logger.info:
    device: "{{ logger_device }}"
    password: "{{ logger_password | default(omit) }}"
  delegate_to: localhost
  register: logger

- name: Show what it is
  ansible.builtin.debug:
    msg: "{{ logger.model }} {{ logger.serial }}, {{ logger.firmware }}, interval {{ logger.configuration.settings.measInterval }} s"
'''

RETURN = r'''
serial:
  description: The serial number the logger reported.
  returned: success
  type: str
  sample: SX010742
model:
  description: The model named by the serial number (characters 5 and 6); empty for an unknown code.
  returned: success
  type: str
  sample: Strandix
firmware:
  description: The firmware version line the logger reported.
  returned: success
  type: str
  sample: Version 2.31
configuration:
  description:
    - The logger's configuration in the JSON form (C(analog), C(digital), C(internal), C(serial),
      C(outputs), C(polynomials), C(ews), C(smsNumbers), C(settings), C(serialDrivers)); the PC
      side and the controller's sensor catalogue are left out.
    - Secrets are masked unless I(show_secrets) is true.
  returned: success
  type: dict
ansible_facts:
  description: C(strandix_logger) with the serial number, model and firmware.
  returned: success
  type: dict
  sample: {strandix_logger: {serial: SX010742, model: Strandix, firmware: Version 2.31}}
'''

import json

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.strandix.logger.plugins.module_utils.strandix import (
    CliError,
    LINK_ARGUMENT_SPEC,
    StrandixCli,
    mask_secrets,
)

# What the JSON form holds about the controller rather than the logger.
CONTROLLER_PARTS = ('pcLink', 'sensors')


def main():
    argument_spec = dict(show_secrets=dict(type='bool', default=False))
    argument_spec.update(LINK_ARGUMENT_SPEC)
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    cli = StrandixCli(module)
    try:
        dummy, out, dummy = cli.run(cli.device_arguments(['retrieve', '--json']), password=module.params['password'])
    except CliError as error:
        module.fail_json(msg=error.message, rc=error.rc)
    finally:
        cli.close()
    configuration = json.loads(out)
    model = configuration.get('pcLink', {}).get('deviceName', '')
    for part in CONTROLLER_PARTS:
        configuration.pop(part, None)
    if not module.params['show_secrets']:
        configuration = mask_secrets(configuration)
    settings = configuration.get('settings', {})
    identity = dict(serial=settings.get('serialNumber', ''), model=model, firmware=settings.get('firmware', ''))
    result = dict(changed=False, configuration=configuration, ansible_facts=dict(strandix_logger=identity))
    result.update(identity)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
