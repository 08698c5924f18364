#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer above its own, or when the core
includes Qt.

The layers, lowest first: model, script, device, document; then the window (ui) and the command
line (app/cli) side by side, neither using the other; then the desktop entry point (app/gui),
which may use both. tools/ (the emulated logger) is used only by app/gui's demo and the tests.

  check_layers.py SRC_DIR     check a source tree (exit 1 and one line per fault)
  check_layers.py --self-test check that a planted upward include and a planted Qt include in
                              the core are caught, and that a clean tree passes
"""
import pathlib
import re
import sys
import tempfile

# The folder of each layer below src/, and the folders (and include prefixes) it may use.
ALLOWED = {
    "model": {"model"},
    "script": {"model", "script"},
    "device": {"model", "script", "device"},
    "document": {"model", "script", "device", "document"},
    "ui": {"model", "script", "device", "document", "ui"},
    "app/cli": {"model", "script", "device", "document", "app/cli"},
    "app/gui": {"model", "script", "device", "document", "ui", "app/cli", "app/gui", "logger-sim"},
}
CORE = {"model", "script", "device", "document"}
QUOTED_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
ANGLED_QT_INCLUDE = re.compile(r"^\s*#\s*include\s+<(Q[A-Za-z]*(?:/[A-Za-z]*)?)>", re.MULTILINE)


def layer_of(relative):
    """The layer a path below src/ (or an include) belongs to, or None."""
    parts = pathlib.PurePosixPath(relative).parts
    if len(parts) >= 2 and parts[0] == "app":
        return "app/" + parts[1]
    return parts[0] if parts else None


def faults(src):
    src = pathlib.Path(src)
    found = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in {".h", ".hpp", ".cpp", ".cc"}:
            continue
        relative = path.relative_to(src).as_posix()
        layer = layer_of(relative)
        if layer not in ALLOWED:
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for include in QUOTED_INCLUDE.findall(text):
            target = layer_of(include)
            if "/" not in include or target is None:
                continue  # a header beside the file
            if target not in ALLOWED[layer] and (target in ALLOWED or target == "logger-sim"):
                found.append(f"{relative}: includes \"{include}\", a layer above or beside {layer}")
        if layer in CORE:
            for include in ANGLED_QT_INCLUDE.findall(text):
                found.append(f"{relative}: includes <{include}>; the core does not use Qt")
    return found


def self_test():
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for name, text in {
            "model/Setting.h": '#include <string>\n',
            "device/Job.h": '#include "model/Setting.h"\n',
            "ui/Page.h": '#include "device/Job.h"\n#include <QWidget>\n',
            "app/cli/Main.cpp": '#include "device/Job.h"\n',
        }.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        if faults(root):
            return [f"a clean tree is reported: {faults(root)}"]
        planted = {
            "device/Up.h": '#include "ui/Page.h"\n',
            "model/Qt.h": '#include <QString>\n',
            "app/cli/Side.cpp": '#include "ui/Page.h"\n',
        }
        problems = []
        for name, text in planted.items():
            (root / name).write_text(text)
            if not any(line.startswith(name + ":") for line in faults(root)):
                problems.append(f"the planted {name} is not caught")
            (root / name).unlink()
        return problems


def main(argv):
    if argv[1:] == ["--self-test"]:
        problems = self_test()
    elif len(argv) == 2:
        problems = faults(argv[1])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
