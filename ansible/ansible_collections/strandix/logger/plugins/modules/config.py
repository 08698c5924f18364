#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: 2026 The StrandixSetup developers

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: config
short_description: Bring a data logger's configuration to a setup file or its JSON form
version_added: "1.0.0"
description:
  - Reads the logger's configuration and compares it with the configuration given in I(src) or
    I(config), as C(strandix-cli diff logger FILE) does.
  - When no setting that a send carries differs, nothing is written and the task reports no
    change. Differences in settings the logger only reports (such as the reference voltage Vref)
    are returned in C(differences) but never count as a change.
  - Otherwise only the settings that differ are sent (C(strandix-cli send --changes-only)) and,
    with I(verify), the logger is read back to check that it took every one of them.
  - The logger's clock is never set by this module; setting it is a job of its own.
  - The module runs on the controller, so use C(connection=local) on the play or C(delegate_to=localhost) on the task.
    Each host of the inventory is one logger, reached through its own I(device) (a local serial
    device, or the C(rfc2217://) or C(socket://) address of the station's serial server).
extends_documentation_fragment:
  - strandix.logger.link
options:
  src:
    description:
      - A setup file or its JSON form (as C(strandix-cli --json) writes it) on the controller.
      - Read as C(strandix-cli) reads it over a new configuration; an invalid file fails the task
        with each problem named by its path.
      - Mutually exclusive with I(config).
    type: path
  config:
    description:
      - The configuration as a dictionary in the JSON form (the names of
        C(share/strandix/configuration.schema.json)). Names it leaves out keep the values of a new
        configuration.
      - Mutually exclusive with I(src).
    type: dict
  verify:
    description:
      - Read the logger back after the send and fail, naming each setting, when it did not take
        one of them (C(strandix-cli send --verify)).
    type: bool
    default: true
  backup:
    description:
      - Before sending, keep what the logger held in a setup file in I(backup_dir), readable by
        its owner only, and return its path in C(backup_file). Nothing is kept when nothing is
        sent.
    type: bool
    default: false
  backup_dir:
    description:
      - The folder for the backups, on the controller; made (readable by its owner only) when it
        does not exist. Required when I(backup) is true.
    type: path
  expect_serial:
    description:
      - The serial number the logger must report. Another logger fails the task before anything
        is written.
    type: str
  password:
    description:
      - The logger's security password, used only when the configuration holds none. The logger
        is answered with it and, as with a password of the configuration, keeps it.
    type: str
notes:
  - Supports check mode; the logger is then only read, and C(changed) says whether a run would
    send anything.
  - The passwords and the PIN of the configuration never appear in results or logs; where one of
    them also occurs in another value, that value is masked too.
  - Supports diff mode; the differences are shown as lines of C(page / row / field) and the
    value, passwords masked.
requirements:
  - C(strandix-cli) of StrandixSetup on the controller
author:
  - The StrandixSetup developers (@strandix)
seealso:
  - module: strandix.logger.info
'''

EXAMPLES = r'''
- name: Configure each station's logger from its rendered setup file
  strandix.logger.config:
    src: "{{ playbook_dir }}/rendered/{{ inventory_hostname }}.txt"
    device: "{{ logger_device }}"
    password: "{{ logger_password | default(omit) }}"
    backup: true
    backup_dir: "{{ playbook_dir }}/backups"
    expect_serial: "{{ logger_serial | default(omit) }}"
  delegate_to: localhost

- name: Set the measurement interval of a logger behind a serial server, from a dictionary
  strandix.logger.config:
    config: "{{ lookup('ansible.builtin.file', playbook_dir ~ '/base.json') | from_json
                | combine({'settings': {'measInterval': 30}}, recursive=true) }}"
    device: rfc2217://192.0.2.10:4001
  delegate_to: localhost
'''

RETURN = r'''
changed:
  description: Whether a setting that a send carries differed (and, unless in check mode, was sent).
  returned: always
  type: bool
differences:
  description:
    - Every difference between the logger (C(a)) and the configuration (C(b)), in the order of the
      setup file, as C(strandix-cli diff --json) lists them. Passwords are masked.
    - C(sendable) is false for a setting the logger only reports, which never counts as a change.
  returned: always
  type: list
  elements: dict
  sample:
    - {page: System, row: "", field: MeasInterval, keyword: MeasInterval, a: "60", b: "30", sendable: true}
diff:
  description: The settings that would change, as lines of C(page / row / field) and the value, before (the logger) and after.
  returned: always
  type: dict
  sample: {before: "System / MeasInterval: 60\n", after: "System / MeasInterval: 30\n"}
backup_file:
  description: The setup file that holds what the logger held before the send.
  returned: when I(backup) is true and something was sent
  type: str
  sample: backups/SX010742-20261216T011350Z.txt
serial:
  description: The serial number the logger reported.
  returned: when the logger was read
  type: str
  sample: SX010742
'''

import json
import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.strandix.logger.plugins.module_utils.strandix import (
    CliError,
    EXIT_DIFFERENT,
    LINK_ARGUMENT_SPEC,
    StrandixCli,
    logger_identity,
    secret_values,
)

# Statuses of a send that end it before anything is written: usage, port in use, password, serial.
SEND_ENDED_BEFORE_WRITING = (2, 5, 7, 9)
BACKUP_PREFIX = 'Backup: '


def difference_line(difference, side):
    names = [difference['page']] + ([difference['row']] if difference.get('row') else []) + [difference['field']]
    return ' / '.join(names) + ': ' + difference[side] + '\n'


def diff_text(differences, source):
    return dict(before=''.join(difference_line(d, 'a') for d in differences),
                after=''.join(difference_line(d, 'b') for d in differences),
                before_header='logger', after_header=source)


def compare(module, cli, source, password):
    """The differences between the logger and the configuration, and the logger's serial number."""
    transcript = cli.path('read.transcript')
    arguments = ['diff', 'logger', source, '--json', '--transcript', transcript]
    if module.params['expect_serial']:
        arguments += ['--expect-serial', module.params['expect_serial']]
    rc, out, dummy = cli.run(cli.device_arguments(arguments), password=password, accept=(0, EXIT_DIFFERENT))
    differences = json.loads(out) if rc == EXIT_DIFFERENT else []
    return differences, logger_identity(transcript).get('serial')


def send(module, cli, result, source):
    arguments = ['send', source, '--changes-only']
    if module.params['verify']:
        arguments.append('--verify')
    if module.params['backup']:
        backup_dir = module.params['backup_dir']
        if not os.path.isdir(backup_dir):
            os.makedirs(backup_dir, 0o700)
        arguments += ['--backup', backup_dir]
    if module.params['expect_serial']:
        arguments += ['--expect-serial', module.params['expect_serial']]
    try:
        dummy, out, dummy = cli.run(cli.device_arguments(arguments))
    except CliError as error:
        result['changed'] = error.rc not in SEND_ENDED_BEFORE_WRITING
        raise
    for line in out.splitlines():
        if line.startswith(BACKUP_PREFIX):
            result['backup_file'] = line[len(BACKUP_PREFIX):]


def main():
    argument_spec = dict(
        src=dict(type='path'),
        config=dict(type='dict'),
        verify=dict(type='bool', default=True),
        backup=dict(type='bool', default=False),
        backup_dir=dict(type='path'),
        expect_serial=dict(type='str'),
    )
    argument_spec.update(LINK_ARGUMENT_SPEC)
    module = AnsibleModule(
        argument_spec=argument_spec,
        supports_check_mode=True,
        mutually_exclusive=[('src', 'config')],
        required_one_of=[('src', 'config')],
        required_if=[('backup', True, ('backup_dir',))],
    )
    cli = StrandixCli(module)
    result = dict(changed=False, differences=[], diff=dict(before='', after=''))
    try:
        source = module.params['src'] or cli.write_configuration(module.params['config'])
        wanted = cli.configuration(source)
        settings = wanted.setdefault('settings', {})
        # A send answers a protected logger with the configuration's own password (it is also
        # sent as the logger's password): without one, the module's password goes into a copy.
        if not settings.get('securePassword') and module.params['password']:
            settings['securePassword'] = module.params['password']
            source = cli.write_configuration(wanted, 'with-password.json')
        # The configuration's secrets stay out of every result and log (also the module's
        # arguments, where a configuration given as a dictionary holds them).
        module.no_log_values.update(secret_values(wanted))
        # The logger is read over a new configuration, which holds no password: it is answered
        # with the configuration's.
        differences, serial = compare(module, cli, source, settings.get('securePassword') or None)
        result['serial'] = serial
        result['differences'] = differences
        changes = [d for d in differences if d.get('sendable', True)]
        result['diff'] = diff_text(changes, module.params['src'] or 'config')
        result['changed'] = bool(changes)
        if changes and not module.check_mode:
            send(module, cli, result, source)
    except CliError as error:
        module.fail_json(msg=error.message, rc=error.rc, **result)
    finally:
        cli.close()
    module.exit_json(**result)


if __name__ == '__main__':
    main()
