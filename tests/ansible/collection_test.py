#!/usr/bin/python3
"""Static checks of the strandix.logger collection and of the JSON form's schema.

- ansible-test sanity, with every test it can run without a network: the tests that need a
  virtual environment of their own (ansible-doc, import, pep8, pylint, runtime-metadata,
  validate-modules, yamllint) download pinned packages with pip, which a build machine cannot do;
- in their place: ansible-lint from Debian on the example playbook, its inventory and the
  collection (YAML, playbook rules, galaxy.yml, meta/runtime.yml); ansible-doc rendering of every
  module; each module's documented options against the options it declares to AnsibleModule
  (what validate-modules compares); the YAML of EXAMPLES and RETURN;
- data/configuration.schema.json is a valid JSON Schema, and what strandix-cli --json writes
  passes it (python3-jsonschema, a validator independent of the command line's own); the
  modules mask exactly the settings the schema marks as secrets.

Usage: collection_test.py BIN_DIR REPO_DIR
Prints one line per check and ends with "N passed, N failed"; exit status 1 when any failed.
"""

import importlib.util
import json
import os
import shutil
import subprocess
import sys
import tempfile

import jsonschema
import yaml

# The modules (and the checks) are imported from the source tree: no bytecode is left there.
sys.dont_write_bytecode = True
from checks import Checks  # noqa: E402

MODULES = ('config', 'info')
# Sanity tests that create a virtual environment and install pinned packages into it with pip.
NEEDS_PIP = ('ansible-doc', 'import', 'pep8', 'pylint', 'runtime-metadata', 'validate-modules', 'yamllint')


def run(arguments, **options):
    return subprocess.run(arguments, capture_output=True, text=True, **options)


def ansible_test_sanity(checks, repo, folder):
    # ansible-test works on a copy, so that its output stays out of the source tree.
    copy = os.path.join(folder, 'ansible_collections', 'strandix', 'logger')
    shutil.copytree(os.path.join(repo, 'ansible', 'ansible_collections', 'strandix', 'logger'), copy)
    skips = [argument for name in NEEDS_PIP for argument in ('--skip-test', name)]
    result = run(['ansible-test', 'sanity', '--python-interpreter', sys.executable, '--color', 'no'] + skips, cwd=copy)
    checks.expect(result.returncode == 0, 'ansible-test sanity (the tests that need no download)',
                  result.stdout[-3000:] + result.stderr[-3000:])


def ansible_lint(checks, repo, folder):
    tree = os.path.join(folder, 'lint')
    shutil.copytree(os.path.join(repo, 'ansible'), tree)
    environment = dict(os.environ, ANSIBLE_COLLECTIONS_PATH=tree, NO_COLOR='1')
    result = run(['ansible-lint', '--offline', '--nocolor', 'examples/site.yml', 'examples/inventory.yml',
                  'ansible_collections/strandix/logger'], cwd=tree, env=environment)
    checks.expect(result.returncode == 0, 'ansible-lint: example playbook, inventory and collection',
                  result.stdout[-3000:] + result.stderr[-3000:])


def module_documentation(repo, name):
    environment = dict(os.environ, ANSIBLE_COLLECTIONS_PATH=os.path.join(repo, 'ansible'), ANSIBLE_NOCOLOR='1')
    text = run(['ansible-doc', 'strandix.logger.' + name], env=environment)
    data = run(['ansible-doc', '--json', 'strandix.logger.' + name], env=environment)
    return text, data


class SpecCaptured(Exception):
    pass


def declared_arguments(repo, name):
    """The keyword arguments a module gives AnsibleModule, from running its main() up to there."""
    sys.path.insert(0, os.path.join(repo, 'ansible'))
    path = os.path.join(repo, 'ansible', 'ansible_collections', 'strandix', 'logger', 'plugins', 'modules', name + '.py')
    found = importlib.util.spec_from_file_location('strandix_module_' + name, path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)

    def capture(**arguments):
        raise SpecCaptured(arguments)

    module.AnsibleModule = capture
    try:
        module.main()
    except SpecCaptured as captured:
        return captured.args[0], module
    raise AssertionError('main() did not make an AnsibleModule')


def documentation_matches_declared_options(checks, repo, name):
    text, data = module_documentation(repo, name)
    checks.expect(text.returncode == 0 and 'OPTIONS' in text.stdout, 'ansible-doc renders strandix.logger.' + name,
                  text.stderr)
    if data.returncode != 0:
        checks.expect(False, 'ansible-doc --json strandix.logger.' + name, data.stderr)
        return
    doc = json.loads(data.stdout)['strandix.logger.' + name]
    options = doc['doc']['options']
    arguments, module = declared_arguments(repo, name)
    declared = arguments['argument_spec']
    checks.expect(sorted(options) == sorted(declared), '%s: every option documented, no other' % name,
                  '%s vs %s' % (sorted(options), sorted(declared)))
    for option, rules in declared.items():
        documented = options.get(option, {})
        same = (documented.get('type', 'str') == rules.get('type', 'str')
                and documented.get('default') == rules.get('default')
                and documented.get('choices') == rules.get('choices')
                and documented.get('required', False) == rules.get('required', False))
        checks.expect(same, '%s: option %s documented as specified' % (name, option), '%s vs %s' % (documented, rules))
        if 'password' in option:
            checks.expect(rules.get('no_log') is True, '%s: option %s is no_log' % (name, option))
    checks.expect(arguments.get('supports_check_mode') is True, '%s: supports check mode' % name)
    for part in ('EXAMPLES', 'RETURN'):
        try:
            parsed = yaml.safe_load(getattr(module, part))
        except yaml.YAMLError as error:
            parsed, detail = None, error
        else:
            detail = ''
        checks.expect(bool(parsed), '%s: %s is YAML' % (name, part), detail)
    returned = doc.get('return') or {}
    checks.expect('changed' in returned or name == 'info', '%s: RETURN documents changed' % name)


def schema_checks(checks, bin_dir, repo, folder):
    with open(os.path.join(repo, 'data', 'configuration.schema.json')) as stream:
        schema = json.load(stream)
    validator_class = jsonschema.validators.validator_for(schema)
    try:
        validator_class.check_schema(schema)
        valid_schema = True
    except jsonschema.exceptions.SchemaError as error:
        valid_schema = False
        checks.expect(False, 'configuration.schema.json is a valid JSON Schema', error)
    if valid_schema:
        checks.expect(True, 'configuration.schema.json is a valid JSON Schema')
    validator = validator_class(schema)
    cli = os.path.join(bin_dir, 'strandix-cli')
    odd = os.path.join(folder, 'odd.txt')
    with open(odd, 'wb') as stream:
        stream.write(b'Name \x1f\x7f\r\nMeasDelay 300\r\na 3, M=, A=PT100\r\ne 1, B=1x0\r\ns 2, C=x\r\nPasswordRequired\r\n')
    for label, arguments in (('new', ['new', '--json']),
                             ('the every-field file', ['convert', os.path.join(repo, 'tests', 'data', 'golden', 'every_field.setup'), '--json']),
                             ('an odd file', ['convert', odd, '--json'])):
        result = run([cli] + arguments)
        errors = [] if result.returncode else [e.message for e in validator.iter_errors(json.loads(result.stdout))]
        checks.expect(result.returncode == 0 and not errors, 'what --json writes for %s passes the schema' % label,
                      result.stderr + '\n'.join(errors[:5]))
    with open(os.path.join(repo, 'tests', 'data', 'golden', 'every_field.json')) as stream:
        golden = json.load(stream)
    errors = [e.message for e in validator.iter_errors(golden)]
    checks.expect(not errors, 'the golden JSON form passes the schema', '\n'.join(errors[:5]))
    secrets = sorted(name for name, rule in schema['properties']['settings']['properties'].items() if rule.get('writeOnly'))
    sys.path.insert(0, os.path.join(repo, 'ansible'))
    from ansible_collections.strandix.logger.plugins.module_utils.strandix import SECRET_SETTINGS
    checks.expect(sorted(SECRET_SETTINGS) == secrets, 'the modules mask the secrets of the schema',
                  '%s vs %s' % (sorted(SECRET_SETTINGS), secrets))


def main():
    bin_dir, repo = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    checks = Checks()
    with tempfile.TemporaryDirectory(prefix='strandix-collection-') as folder:
        ansible_test_sanity(checks, repo, folder)
        ansible_lint(checks, repo, folder)
        for name in MODULES:
            documentation_matches_declared_options(checks, repo, name)
        schema_checks(checks, bin_dir, repo, folder)
    return checks.finish()


if __name__ == '__main__':
    sys.exit(main())
