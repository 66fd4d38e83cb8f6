#!/usr/bin/env python3
"""The layer check on a copy of the repository's sources: clean it passes, and each include
planted against a layer rule makes it fail, naming the file and line."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import importlib.machinery
import importlib.util

ROOT = os.path.abspath(os.environ.get("LYRANT_SOURCE_DIR") or
                       os.path.join(os.path.dirname(__file__), "..", "..", ".."))
CHECK = os.path.join(ROOT, "tools", "layers", "check")
TREES = ("kiv", "modular", "modules", "library", "vek", "ui", "hosts", "tools",
         "tests", "fuzz", "bench")

# (file, include planted at its end).
UPWARD = [
    ("kiv/core/kiv_mutex.h", "kiv/gui/kiv_window.h"),            # core on the window layer
    ("kiv/core/kiv_msg.cpp", "kiv/services/kiv_clock.h"),         # core on services
    ("kiv/core/kiv_msg.h", "<kiv/gui/kiv_menu.h>"),               # in angle brackets too
    ("kiv/services/kiv_path.h", "kiv/controls/kiv_bmp_knob.h"),   # services on controls
    ("kiv/services/kiv_timer.cpp", "kiv/gui/kiv_window.h"),       # services on the window layer
    ("kiv/gui/kiv_sprite.h", "kiv/controls/kiv_led.h"),           # the window layer on controls
    ("kiv/gdi/kiv_gdi_objects.cpp", "kiv/controls/kiv_text.h"),
    ("kiv/platform/kiv_platform.h", "kiv/services/kiv_clock.h"),  # a seam header on services
    ("kiv/platform/kiv_platform_posix.cpp", "kiv/controls/kiv_led.h"),
    ("kiv/core/kiv_mutex.cpp", "modular/modular.h"),              # the toolkit on the engine
    ("modular/modular.h", "modules/analog/graph/lyrant_synth.h"),
    ("library/vek_db.h", "vek/vek_midi_bank.h"),
    ("library/vek_db.h", "modular/modular.h"),                    # the library on kiv alone
    ("modules/analog/common/ramped_value.h", "modules/analog/graph/lyrant_synth.h"),
    ("modules/analog/keyboard/tuning.h", "modules/analog/string/string_model.h"),
    ("modules/analog/filters/eq_3band.h", "modules/analog/effects/soundboard.h"),
    ("modules/analog/output/volume.cpp", "modules/analog/graph/plus.h"),
    ("modules/analog/effects/soundboard.cpp", "vek/vek_midi_bank.h"),
    ("vek/vek_midi_bank.h", "hosts/vst/vek_vst.h"),
    ("vek/vek_midi_bank.h", "tools/render/midi_file.h"),          # nothing uses tools/
    ("hosts/vst/vek_vst.h", "hosts/dxi/dxi_plugin.h"),            # no shell reaches another
    ("hosts/rtas/rtas_main.cpp", "kiv/core/kiv_mutex.h"),         # RTAS links none of them
    ("tests/kiv/core/kiv_mutex_test.cpp", "modular/modular.h"),   # tests mirror the layers
    ("tests/modules/analog/keyboard/tuning_test.cpp", "tests/vek/vek_test_support.h"),
    ("fuzz/kiv/services/kiv_utf8_fuzzer.cpp", "library/vek_db.h"),
]

# Includes the rules allow, planted the same way: the check stays quiet.
DOWNWARD = [
    ("kiv/services/kiv_path.h", "kiv/core/kiv_mutex.h"),
    ("kiv/controls/kiv_led.h", "kiv/gui/kiv_window.h"),
    ("kiv/gui/kiv_window.h", "kiv/gdi/kiv_gdi_objects.h"),
    ("kiv/platform/kiv_platform_posix.cpp", "kiv/gui/kiv_surface.h"),
    ("modules/analog/effects/soundboard.cpp", "modules/analog/filters/smoothed_biquad.h"),
    ("modules/analog/graph/plus.cpp", "modules/analog/keyboard/tuning.h"),
    ("vek/vek_midi_bank.h", "library/vek_db.h"),
    ("tools/render/midi_file.h", "hosts/vst/vek_vst.h"),
    ("tests/modules/analog/keyboard/tuning_test.cpp", "tests/modular/test_modules.h"),
]


def run_check(root):
    """The check as a program: its exit status and what it printed."""
    result = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
    return result.returncode, result.stdout


def load_check():
    """The check's script as a module (its file name has no suffix)."""
    loader = importlib.machinery.SourceFileLoader("layers_check", CHECK)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


layers = load_check()


def plant(root, path, include):
    """Adds the include at the end of the file (made when missing); answers its line and a
    function that puts the file back."""
    full = os.path.join(root, path)
    before = None
    if os.path.exists(full):
        with open(full, encoding="utf-8") as source:
            before = source.read()
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as out:
        spelled = include if include.startswith("<") else f'"{include}"'
        out.write((before or "") + f"#include {spelled}\n")

    def restore():
        if before is None:
            os.remove(full)
        else:
            with open(full, "w", encoding="utf-8") as out:
                out.write(before)
    return (before or "").count("\n") + 1, restore


class LayerCheckOnTheRepository(unittest.TestCase):
    """A copy of the repository's sources, as they are and with one upward include."""

    def setUp(self):
        scratch = tempfile.mkdtemp(prefix="layers-check-")
        self.addCleanup(shutil.rmtree, scratch)
        self.copy = os.path.join(scratch, "repo")
        for tree in TREES:
            if os.path.isdir(os.path.join(ROOT, tree)):
                shutil.copytree(os.path.join(ROOT, tree), os.path.join(self.copy, tree),
                                ignore=shutil.ignore_patterns("corpus", "data", "scala"))

    def test_the_copy_passes_and_a_planted_upward_include_fails(self):
        self.assertEqual(run_check(self.copy), (0, ""))
        line, restore = plant(self.copy, "kiv/core/kiv_mutex.h", "kiv/gui/kiv_window.h")
        status, output = run_check(self.copy)
        self.assertEqual(status, 1)
        self.assertTrue(
            output.startswith(f'kiv/core/kiv_mutex.h:{line}: includes "kiv/gui/kiv_window.h"'),
            output)
        self.assertEqual(output.count("\n"), 1, output)
        restore()
        self.assertEqual(run_check(self.copy), (0, ""))


class LayerRules(unittest.TestCase):
    """Each rule on a tree that holds the one file with the include."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="layers-rules-")
        self.addCleanup(shutil.rmtree, self.root)

    def test_an_upward_include_fails_at_its_line(self):
        for path, include in UPWARD:
            with self.subTest(path=path, include=include):
                line, restore = plant(self.root, path, include)
                complaints = layers.check(self.root)
                restore()
                self.assertEqual(len(complaints), 1, complaints)
                expected = f'{path}:{line}: includes "{include.strip("<>")}"'
                self.assertTrue(complaints[0].startswith(expected), complaints)

    def test_a_downward_include_passes(self):
        for path, include in DOWNWARD:
            with self.subTest(path=path, include=include):
                _, restore = plant(self.root, path, include)
                complaints = layers.check(self.root)
                restore()
                self.assertEqual(complaints, [])

    def test_a_source_outside_the_folders_of_a_layer_fails(self):
        for path in ("kiv/kiv_newcomer.h", "modules/analog/newcomer.cpp"):
            with self.subTest(path=path):
                _, restore = plant(self.root, path, "kiv/core/kiv_mutex.h")
                complaints = layers.check(self.root)
                restore()
                self.assertEqual(complaints, [f"{path}: belongs in one of the folders of "
                                              f"{os.path.dirname(path)}/"])


if __name__ == "__main__":
    unittest.main()
