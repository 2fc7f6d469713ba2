#!/usr/bin/env python3
"""scripts/check-layers on a small tree in a temporary folder: a sound tree passes, and each
planted include fails with a finding that names it."""

import os
import subprocess
import sys
import tempfile

SCRIPT = sys.argv[1]

SOUND_TREE = {
    "platform/dialog_template.h": "",
    "platform/qt/icon_picture.cpp": '#include "platform/dialog_template.h"\n',
    "res/control_ids.h": "",
    "res/dialog_templates.h": '#include "platform/dialog_template.h"\n',
    "net/http_session.cpp": "#include <curl/curl.h>\n",
    "net/http_session.h": "// the libcurl easy handle, held as void*\n",
    "app/plovik_dlg.cpp": '#include "res/dialog_templates.h"\n#include "net/http_session.h"\n',
    "update/file_list_run.cpp":
        '#include "app/plovik_dlg.h"\n#include "update/list/file_list.h"\n',
    "update/list/file_list.h": "",
    "update/card_files/judge.cpp": '#include "update/list/file_list.h"\n',
}

# (what is planted, the files added, what the findings must name)
PLANTED = [
    ("an include from update/ to res/",
     {"update/planted.cpp": '#include "res/dialog_templates.h"\n'},
     ["update/planted.cpp:1", "update/ may include only"]),
    ("a circle between platform/ and res/ through an implementation",
     {"platform/qt/planted.cpp": '#include "res/control_ids.h"\n'},
     ["platform/qt/planted.cpp:1", "circle between top folders: res -> platform -> res"]),
    ("a circle between two program folders",
     {"net/planted.cpp": '#include "app/plovik_dlg.h"\n'},
     ["net/planted.cpp:1", "circle between top folders: app -> net -> app"]),
    ("the logic including an implementation",
     {"app/planted.cpp": '#include "platform/qt/icon_picture.h"\n'},
     ["app/planted.cpp:1", "platform/qt/ is an implementation"]),
    ("libcurl in a header of net/",
     {"net/planted.h": "#include <curl/curl.h>\n"},
     ["net/planted.h:1", "libcurl is included only by net/'s sources"]),
    ("a lower room of update/ including a higher one",
     {"update/list/planted.cpp": '#include "update/card_files/judge.h"\n'},
     ["update/list/planted.cpp:1", "update/card_files/ stands above update/list/"]),
    ("a room of update/ including a run at its top",
     {"update/card_files/planted.cpp": '#include "update/file_list_run.h"\n'},
     ["update/card_files/planted.cpp:1", "update/'s own files stand above its rooms"]),
    ("a folder of update/ that is no known room",
     {"update/elsewhere/planted.cpp": '#include "update/list/file_list.h"\n'},
     ["update/elsewhere/planted.cpp:1", "update/elsewhere/ is no room"]),
    ("a libcurl type named in a header",
     {"net/planted.h": "struct curl_mime;\n"},
     ["net/planted.h:1: a header names a libcurl type"]),
]


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as out:
                out.write(text)
        return subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True,
                              timeout=30)


def main():
    failures = []
    sound = run(SOUND_TREE)
    if sound.returncode != 0:
        failures.append(f"the sound tree fails:\n{sound.stderr}")
    for what, planted, expected in PLANTED:
        result = run({**SOUND_TREE, **planted})
        missing = [text for text in expected if text not in result.stderr]
        if result.returncode != 1 or missing:
            failures.append(f"{what}: exit {result.returncode}, missing {missing}:\n"
                            f"{result.stderr}")
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"check-layers: {len(PLANTED)} planted trees, {len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
