# -*- coding: utf-8 -*-
# Copyright: 2026 The StrandixSetup developers
"""Running strandix-cli for the strandix.logger modules.

The modules run on the controller and leave everything about the logger to strandix-cli: the
link (--port, --device, --baud), the password (given on standard input when the logger asks for
one), the comparison and the send. This file turns their options into command lines and each
exit status into a message that names its cause.
"""

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json
import os
import re
import shutil
import tempfile

# The PC baud rates strandix-cli accepts.
BAUD_RATES = [1200, 2400, 9600, 19200, 38400, 57600, 115200]

# The options every module of the collection takes to reach a logger.
LINK_ARGUMENT_SPEC = dict(
    device=dict(type='str'),
    port=dict(type='str'),
    baud=dict(type='int', choices=BAUD_RATES),
    password=dict(type='str', no_log=True),
    cli=dict(type='path'),
)

# The settings a logger keeps secret; "writeOnly" in configuration.schema.json.
SECRET_SETTINGS = ('modemPin', 'password', 'passwordConfig', 'passwordApn', 'password2', 'securePassword')
SECRET_MASK = '********'

EXIT_DIFFERENT = 1  # diff: the two sides differ

# What each exit status of a device command means; "{detail}" is what strandix-cli said.
EXIT_MEANINGS = {
    1: 'no response from the logger on {device}',
    2: 'strandix-cli refused the command: {detail}',
    3: 'the logger did not confirm every line it was sent: {detail}',
    4: 'the logger did not take every setting it was sent (checked by reading it back): {detail}',
    5: 'the port {device} is used by another application',
    6: 'communication error on {device}: {detail}',
    7: 'the logger refused the security password, or it needs one and none was given: {detail}',
    8: "the send was refused: the link cannot change to the logger's Serial2 rate (raw TCP): {detail}",
    9: 'wrong logger: {detail}',
}

# What strandix-cli prints while it waits for a password; not part of any message.
PASSWORD_PROMPT = 'Security Password: '


def secret_values(configuration):
    """The secrets a configuration in the JSON form holds (those that are set)."""
    settings = configuration.get('settings', {})
    return set(settings[name] for name in SECRET_SETTINGS if settings.get(name))


def mask_secrets(configuration):
    """The JSON form with every secret setting that holds a value replaced by a mask."""
    settings = configuration.get('settings', {})
    for name in SECRET_SETTINGS:
        if settings.get(name):
            settings[name] = SECRET_MASK
    return configuration


class CliError(Exception):
    """A strandix-cli run that did not succeed: its exit status and the message for it."""

    def __init__(self, rc, message):
        super(CliError, self).__init__(message)
        self.rc = rc
        self.message = message


class StrandixCli(object):
    """strandix-cli as a module runs it: with the module's link options, in a private folder."""

    def __init__(self, module):
        self.module = module
        params = module.params
        self.program = params.get('cli') or module.get_bin_path('strandix-cli', required=True)
        self.password = params.get('password')
        self.link = []
        if params.get('port'):
            self.link += ['--port', params['port']]
        if params.get('device'):
            self.link += ['--device', params['device']]
        if params.get('baud'):
            self.link += ['--baud', str(params['baud'])]
        self.device = params.get('device') or params.get('port') or 'COM1'
        # Files of this run (a configuration given as a dict, transcripts) are readable by the
        # user only and go when the module ends.
        self.folder = tempfile.mkdtemp(prefix='strandix-')
        module.add_cleanup_file(self.folder)

    def close(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def run(self, arguments, password=None, accept=(0,)):
        """Runs strandix-cli; returns (rc, out, err) or raises CliError for any other status.

        password is written to standard input, where a retrieve reads it when the logger asks for
        one and the configuration holds none. (A send never asks: it answers with the
        configuration's own password.)
        """
        rc, out, err = self.module.run_command([self.program] + arguments, data=password,
                                               binary_data=False, environ_update={'LC_ALL': 'C'})
        if rc in accept:
            return rc, out, err
        raise CliError(rc, self.failure_message(rc, out, err))

    def device_arguments(self, arguments):
        return arguments + self.link

    def failure_message(self, rc, out, err):
        lines = []
        for line in (err + '\n' + out).splitlines():
            line = line.replace(PASSWORD_PROMPT, '').strip()
            if line.startswith('strandix-cli: '):
                line = line[len('strandix-cli: '):]
            if line:
                lines.append(line)
        # One line: a heading that ends with a colon runs on into what it introduces.
        detail = ''
        for line in lines:
            detail += ('' if not detail else ' ' if detail.endswith(':') else '; ') + line
        meaning = EXIT_MEANINGS.get(rc, 'strandix-cli ended with exit status %d: {detail}' % rc)
        return meaning.format(device=self.device, detail=detail or 'no message')

    def configuration(self, source):
        """The JSON form of a setup file or JSON file on the controller (strandix-cli convert)."""
        dummy, out, dummy = self.run(['convert', source, '--json'])
        return json.loads(out)

    def write_configuration(self, configuration, name='configuration.json'):
        """Writes a configuration given as a dict to a file of this run; returns its path."""
        path = self.path(name)
        descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        with os.fdopen(descriptor, 'w') as stream:
            json.dump(configuration, stream)
        return path


# The escapes of a transcript line ("\\r", "\\x07", "\\\\") and what they stand for.
TRANSCRIPT_ESCAPE = re.compile(r'\\(x[0-9A-Fa-f]{2}|.)')
TRANSCRIPT_ESCAPES = {'r': '\r', 'n': '\n', 't': '\t', '\\': '\\'}
TRANSCRIPT_RECEIVED = re.compile(r'^\s*\d+ ms  RX  (.*)$', re.M)


def _unescape(match):
    escape = match.group(1)
    if escape.startswith('x') and len(escape) == 3:
        return chr(int(escape[1:], 16))
    return TRANSCRIPT_ESCAPES.get(escape, escape)


def reply_lines_from_transcript(path):
    """The lines the logger sent, in order, from a strandix-cli transcript (--transcript)."""
    try:
        with open(path, 'r') as stream:
            text = stream.read()
    except (IOError, OSError):
        return []
    received = ''.join(match.group(1) for match in TRANSCRIPT_RECEIVED.finditer(text))
    return TRANSCRIPT_ESCAPE.sub(_unescape, received).split('\r\n')


def logger_identity(path):
    """The serial number and firmware the logger reported during a run, from its transcript."""
    identity = {}
    for line in reply_lines_from_transcript(path):
        if line.startswith('SN ') and 'serial' not in identity:
            identity['serial'] = line[3:]
        elif line.startswith('Version ') and 'firmware' not in identity:
            identity['firmware'] = line
    return identity
