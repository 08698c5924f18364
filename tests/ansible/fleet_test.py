#!/usr/bin/python3
"""The strandix.logger collection against a fleet of three emulated loggers.

Two loggers sit behind a real ser2net on 127.0.0.1 (RFC 2217), one on a pseudo-terminal; the one
behind the second server is protected by a password, the first one confirms LogInterval without
taking it. The shipped example playbook (ansible/examples/site.yml) renders each station's setup
file and brings its logger to it:

1. --check --diff: every host changed, the diff names the settings, the loggers are only read;
2. a real run: every host changed, one backup per host (0600), each logger holds its file;
3. the same run again: nothing changes;
4. strandix.logger.info on every logger, and strandix.logger.config given the configuration as
   a dictionary (check mode: nothing to change);
5. a change of LogInterval: the lying logger fails its host naming the setting, a wrong
   expect_serial fails its host before anything is written, the third host succeeds.

Usage: fleet_test.py BIN_DIR REPO_DIR
Prints one line per check and ends with "N passed, N failed"; exit status 1 when any failed.
"""

import json
import os
import re
import socket
import stat
import subprocess
import sys
import tempfile
import time

# The checks are imported from the source tree: no bytecode is left there.
sys.dont_write_bytecode = True
from checks import Checks  # noqa: E402

PASSWORD = 's3cret!'
MODEM_PASSWORD = 'm0dem-pass'
SERIALS = {'station1': 'SX010701', 'station2': 'SX010702', 'station3': 'SX010703'}
# What the loggers may receive while they are only read: the handshake, the queries, the password.
READ_LINE = re.compile(r'^(|Exit|Service|.*\?|SecPassConfirm .*)$')
# A host's line of the play recap, and its counts.
RECAP_LINE = re.compile(r'^(station\d+)\s+: (.*)$', re.M)
RECAP_COUNT = re.compile(r'(\w+)=(\d+)')


def free_port():
    with socket.socket() as probe:
        probe.bind(('127.0.0.1', 0))
        return probe.getsockname()[1]


def port_taken(port):
    with socket.socket() as probe:
        try:
            probe.bind(('127.0.0.1', port))
            return False
        except OSError:
            return True


def read_json(path):
    try:
        with open(path) as stream:
            return json.load(stream)
    except (OSError, ValueError):
        return {}


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise RuntimeError('gave up waiting for ' + what)
        time.sleep(0.02)


class Logger:
    """One strandix-logger-sim; its log holds every line it received ("> LINE")."""

    def __init__(self, bin_dir, folder, name, extra):
        self.name = name
        self.link = os.path.join(folder, name + '.tty')
        self.log_path = os.path.join(folder, name + '.log')
        self.log = open(self.log_path, 'w')
        self.process = subprocess.Popen(
            [os.path.join(bin_dir, 'strandix-logger-sim'), '--link', self.link, '--serial', SERIALS[name],
             '--interval', '0', '-v'] + extra,
            stdout=subprocess.PIPE, stderr=self.log, text=True)
        self.process.stdout.readline()  # the device: the emulator is up

    def received(self):
        with open(self.log_path) as stream:
            return [line[2:].rstrip('\n') for line in stream if line.startswith('> ')]

    def stop(self):
        self.process.terminate()
        self.process.wait(10)
        self.log.close()


class Ser2net:
    """A real ser2net serving devices over RFC 2217 on 127.0.0.1, one port each."""

    def __init__(self, folder, devices):
        self.ports = [free_port() for _ in devices]
        config = os.path.join(folder, 'ser2net.yaml')
        with open(config, 'w') as stream:
            stream.write('%YAML 1.1\n---\n')
            for number, (device, port) in enumerate(zip(devices, self.ports)):
                stream.write('connection: &logger%d\n' % number)
                stream.write('  accepter: telnet(rfc2217),tcp,127.0.0.1,%d\n' % port)
                stream.write('  connector: serialdev,%s,115200n81,local\n' % device)
        self.log = open(os.path.join(folder, 'ser2net.log'), 'w')
        self.process = subprocess.Popen(['ser2net', '-n', '-u', '-c', config, '-P', os.path.join(folder, 'ser2net.pid')],
                                        stdout=self.log, stderr=subprocess.STDOUT)
        try:
            wait_for(lambda: all(port_taken(port) for port in self.ports), 5, 'ser2net')
        except RuntimeError:
            self.stop()
            raise

    def stop(self):
        self.process.terminate()
        self.process.wait(10)
        self.log.close()


class Fleet:
    """The three loggers and the server; stopped again by stop(), also when starting failed."""

    def __init__(self, bin_dir, repo, folder):
        self.bin_dir = bin_dir
        self.repo = repo
        self.folder = folder
        self.cli = os.path.join(bin_dir, 'strandix-cli')
        self.loggers = {}
        self.server = None

    def start(self):
        bin_dir, folder = self.bin_dir, self.folder
        self.loggers['station1'] = Logger(bin_dir, folder, 'station1', ['--ignore', 'LogInterval'])
        self.loggers['station2'] = Logger(bin_dir, folder, 'station2', ['--password', PASSWORD])
        self.loggers['station3'] = Logger(bin_dir, folder, 'station3', [])
        self.server = Ser2net(folder, [self.loggers['station1'].link, self.loggers['station2'].link])
        self.devices = {
            'station1': 'rfc2217://127.0.0.1:%d' % self.server.ports[0],
            'station2': 'rfc2217://127.0.0.1:%d' % self.server.ports[1],
            'station3': self.loggers['station3'].link,
        }
        self.rendered = os.path.join(self.folder, 'rendered')
        self.backups = os.path.join(self.folder, 'backups')
        subprocess.run([self.cli, 'new', '-o', os.path.join(self.folder, 'base.txt')], check=True)
        with open(os.path.join(self.folder, 'site.json'), 'w') as stream:
            json.dump({'settings': {'measInterval': 30, 'logInterval': 600}}, stream)
        self.inventories = 0
        self.runs = 0
        self.features = subprocess.run([self.cli, 'send', '--help'], capture_output=True, text=True).stdout

    def supports(self, option):
        return option in self.features

    def inventory(self, serials):
        hosts = {}
        for name, device in self.devices.items():
            hosts[name] = {'logger_device': device,
                           'station_settings': ['settings.name=' + name.upper(), 'analog.2.measure=1']}
            if name in serials:
                hosts[name]['logger_serial'] = serials[name]
        hosts['station2']['logger_password'] = PASSWORD
        hosts['station2']['station_settings'] += ['settings.security=1', 'settings.password=' + MODEM_PASSWORD]
        self.inventories += 1
        path = os.path.join(self.folder, 'inventory-%d.yml' % self.inventories)
        with open(path, 'w') as stream:
            json.dump({'loggers': {'hosts': hosts}}, stream)
        return path

    def playbook(self, inventory, *options, playbook=None, **variables):
        """Runs the example playbook: (exit status, {host: its last task's result}, {host: recap counts}, output).

        The last task of a logger's host is the config task; the tree callback keeps its result.
        """
        self.runs += 1
        tree = os.path.join(self.folder, 'results-%d' % self.runs)
        variables.update(base_file=os.path.join(self.folder, 'base.txt'), site_overlay=os.path.join(self.folder, 'site.json'),
                         rendered_dir=self.rendered, backup_dir=self.backups, strandix_cli=self.cli,
                         logger_backup=self.supports('--backup'))
        environment = dict(os.environ,
                           ANSIBLE_COLLECTIONS_PATH=os.path.join(self.repo, 'ansible'),
                           ANSIBLE_CALLBACKS_ENABLED='ansible.builtin.tree', ANSIBLE_CALLBACK_TREE_DIR=tree,
                           ANSIBLE_NOCOLOR='1', ANSIBLE_RETRY_FILES_ENABLED='0',
                           ANSIBLE_LOCAL_TEMP=os.path.join(self.folder, 'ansible-local'),
                           ANSIBLE_LOCALHOST_WARNING='0', ANSIBLE_INVENTORY_UNPARSED_WARNING='0')
        playbook = playbook or os.path.join(self.repo, 'ansible', 'examples', 'site.yml')
        run = subprocess.run(['ansible-playbook', '-i', inventory, playbook,
                              '-e', json.dumps(variables)] + list(options),
                             capture_output=True, text=True, env=environment)
        results = {name: read_json(os.path.join(tree, name)) for name in self.loggers}
        recap = {}
        for match in RECAP_LINE.finditer(run.stdout):
            recap[match.group(1)] = {key: int(value) for key, value in RECAP_COUNT.findall(match.group(2))}
        return run.returncode, results, recap, run.stdout + run.stderr

    def logger_holds(self, name):
        """diff of the station's rendered file with its logger: 0 when the logger holds the file."""
        run = subprocess.run([self.cli, 'diff', os.path.join(self.rendered, name + '.txt'), 'logger',
                              '--device', self.devices[name]], input=PASSWORD + '\n', capture_output=True, text=True)
        return run.returncode, run.stdout + run.stderr

    def stop(self):
        if self.server:
            self.server.stop()
        for logger in self.loggers.values():
            logger.stop()


def check_run(checks, fleet, inventory):
    marks = {name: len(logger.received()) for name, logger in fleet.loggers.items()}
    rc, results, stats, output = fleet.playbook(inventory, '--check', '--diff')
    checks.expect(rc == 0, 'check mode: the playbook succeeds', output[-3000:])
    checks.expect(output.count('+System / MeasInterval: 30\n') == 3 and output.count('-System / MeasInterval: 60\n') == 3
                  and output.count('+Analog / AIN3 / MEASURE: 1\n') == 3,
                  'check mode: --diff shows the settings and the logger\'s values of each host', output[-3000:])
    for name, logger in fleet.loggers.items():
        result = results.get(name, {})
        checks.expect(result.get('changed') is True, 'check mode: %s is changed' % name, json.dumps(result)[:2000])
        checks.expect('+System / Name: %s\n' % name.upper() in output,
                      'check mode: the diff of %s names the settings' % name, output[-3000:])
        checks.expect(result.get('serial') == SERIALS[name], 'check mode: %s reports its serial number' % name,
                      str(result.get('serial')))
        written = [line for line in logger.received()[marks[name]:] if not READ_LINE.match(line)]
        checks.expect(not written, 'check mode: %s was only read' % name, '\n'.join(written))
    checks.expect(not os.path.exists(fleet.backups), 'check mode: no backup was made')


def real_run(checks, fleet, inventory):
    rc, results, stats, output = fleet.playbook(inventory)
    checks.expect(rc == 0, 'real run: the playbook succeeds', output[-3000:])
    for name in fleet.loggers:
        result = results.get(name, {})
        checks.expect(result.get('changed') is True and stats.get(name, {}).get('failed') == 0,
                      'real run: %s is changed' % name, json.dumps(result)[:2000])
        if fleet.supports('--backup'):
            backup = result.get('backup_file') or ''
            checks.expect(os.path.isfile(backup) and stat.S_IMODE(os.stat(backup).st_mode) == 0o600
                          and os.path.basename(backup).startswith(SERIALS[name]),
                          'real run: %s has its backup, readable by its owner only' % name, backup)
        status, output = fleet.logger_holds(name)
        checks.expect(status == 0, 'real run: the logger of %s holds its rendered file (diff exit 0)' % name, output)
    if not fleet.supports('--backup'):
        print('skipped backups: this strandix-cli has no send --backup')


def idempotent_run(checks, fleet, inventory):
    rc, results, stats, output = fleet.playbook(inventory)
    checks.expect(rc == 0, 'again: the playbook succeeds', output[-3000:])
    for name in fleet.loggers:
        result = results.get(name, {})
        checks.expect(stats.get(name, {}).get('changed') == 0 and stats.get(name, {}).get('failed') == 0
                      and result.get('changed') is False and result.get('serial') == SERIALS[name],
                      'again: changed=0 for %s' % name, json.dumps(result)[:2000])


# The info module on every logger, and the config module given the configuration as a dictionary
# (the JSON form of the rendered file, which the logger already holds), in check mode.
MODULES_PLAYBOOK = """
- name: Read and check the loggers
  hosts: loggers
  connection: local
  gather_facts: false
  vars:
    ansible_python_interpreter: "{{ ansible_playbook_python }}"
  tasks:
    - name: Read the logger
      strandix.logger.info:
        device: "{{ logger_device }}"
        password: "{{ logger_password | default(omit) }}"
        cli: "{{ strandix_cli }}"
      register: info
    - name: Keep what it read
      ansible.builtin.copy:
        content: "{{ info | to_json }}"
        dest: "{{ rendered_dir }}/{{ inventory_hostname }}-info.json"
        mode: "0600"
    - name: Compare with the configuration as a dictionary
      strandix.logger.config:
        config: "{{ lookup('ansible.builtin.file', rendered_dir ~ '/' ~ inventory_hostname ~ '.json') | from_json }}"
        device: "{{ logger_device }}"
        password: "{{ logger_password | default(omit) }}"
        cli: "{{ strandix_cli }}"
      check_mode: true
"""


def modules_run(checks, fleet, inventory):
    playbook = os.path.join(fleet.folder, 'modules.yml')
    with open(playbook, 'w') as stream:
        stream.write(MODULES_PLAYBOOK)
    for name in fleet.loggers:
        form = subprocess.run([fleet.cli, 'convert', os.path.join(fleet.rendered, name + '.txt'), '--json'],
                              capture_output=True, text=True).stdout
        with open(os.path.join(fleet.rendered, name + '.json'), 'w') as stream:
            stream.write(form)
    rc, results, stats, output = fleet.playbook(inventory, playbook=playbook)
    checks.expect(rc == 0, 'modules: the playbook succeeds', output[-3000:])
    checks.expect(MODEM_PASSWORD not in output and PASSWORD not in output, 'modules: no password in the output')
    for name in fleet.loggers:
        info = read_json(os.path.join(fleet.rendered, name + '-info.json'))
        configuration = info.get('configuration', {})
        checks.expect(info.get('serial') == SERIALS[name] and info.get('model') == 'Strandix'
                      and info.get('firmware') == 'Version 2.31'
                      and configuration.get('settings', {}).get('name') == name.upper()
                      and info.get('ansible_facts', {}).get('strandix_logger', {}).get('serial') == SERIALS[name],
                      'info: %s reports its serial number, model, firmware and configuration' % name,
                      json.dumps(info)[:2000])
        checks.expect(results.get(name, {}).get('changed') is False,
                      'config given as a dictionary: %s already holds it' % name, json.dumps(results.get(name))[:2000])
    settings = read_json(os.path.join(fleet.rendered, 'station2-info.json')).get('configuration', {}).get('settings', {})
    checks.expect(settings.get('password') == '********', 'info: the modem password is masked', json.dumps(settings))


def fault_run(checks, fleet, dummy_inventory):
    expect_serial = fleet.supports('--expect-serial')
    serials = dict(SERIALS, station3='SX999999') if expect_serial else {}
    inventory = fleet.inventory(serials)
    marks = {name: len(logger.received()) for name, logger in fleet.loggers.items()}
    rc, results, stats, output = fleet.playbook(inventory, site_settings=['settings.logInterval=900'])
    checks.expect(rc != 0, 'faults: the playbook fails')
    liar = results.get('station1', {})
    checks.expect(stats.get('station1', {}).get('failed') == 1 and liar.get('rc') == 4
                  and 'System / LogInterval: 900 -> 600' in liar.get('msg', ''),
                  'faults: the lying logger fails its host naming the setting', json.dumps(liar)[:2000])
    good = results.get('station2', {})
    checks.expect(good.get('changed') is True and stats.get('station2', {}).get('failed') == 0,
                  'faults: the other host succeeds',
                  json.dumps(good)[:2000])
    if not expect_serial:
        print('skipped the wrong serial number: this strandix-cli has no --expect-serial')
        return
    wrong = results.get('station3', {})
    checks.expect(stats.get('station3', {}).get('failed') == 1 and wrong.get('rc') == 9
                  and wrong.get('msg', '').startswith('wrong logger'),
                  'faults: a wrong expect_serial fails its host', json.dumps(wrong)[:2000])
    written = [line for line in fleet.loggers['station3'].received()[marks['station3']:] if not READ_LINE.match(line)]
    checks.expect(not written, 'faults: nothing was written to the logger of the wrong serial number', '\n'.join(written))


def main():
    bin_dir, repo = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    checks = Checks()
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix='strandix-fleet-') as folder:
        fleet = Fleet(bin_dir, repo, folder)
        try:
            fleet.start()
            inventory = fleet.inventory(SERIALS if fleet.supports('--expect-serial') else {})
            for scenario in (check_run, real_run, idempotent_run, modules_run, fault_run):
                begun = time.monotonic()
                scenario(checks, fleet, inventory)
                print('%s took %.1f s' % (scenario.__name__, time.monotonic() - begun))
        finally:
            fleet.stop()
    print('fleet test took %.1f s' % (time.monotonic() - started))
    return checks.finish()


if __name__ == '__main__':
    sys.exit(main())
