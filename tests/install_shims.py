"""A seam for the install tests: stand-ins, first in PATH, for the commands
tools/install.sh runs. Each counts the calls of them all; at the calls asked
for it fails, as the command would with a reason, or kills the whole run
(its process group), as a power cut or a kill -9 would."""
import os
import shutil

COMMANDS = ("cat", "install", "mkdir", "mv", "rm", "rmdir", "sha256sum")


def stand_ins(folder, at=(), does="fail", names=COMMANDS):
    """Stand-ins for `names` in `folder`, which fail or ("kill") kill the
    run at the calls numbered in `at`, counting from 1; returns what to add
    to the environment."""
    os.makedirs(folder, exist_ok=True)
    for name in names:
        path = os.path.join(folder, name)
        with open(path, "w", encoding="utf-8") as script:
            script.write(f"""#!/bin/sh
read calls < "$STAND_IN_COUNT"
calls=$((calls + 1))
echo "$calls" > "$STAND_IN_COUNT"
case " $STAND_IN_AT " in
  *" $calls "*)
    [ "$STAND_IN_DOES" = kill ] && kill -KILL 0
    echo "{name}: cannot do it: Input/output error" >&2
    exit 1 ;;
esac
exec {shutil.which(name)} "$@"
""")
        os.chmod(path, 0o755)
    count = os.path.join(folder, "count")
    with open(count, "w", encoding="utf-8") as calls:
        calls.write("0\n")
    return {"PATH": folder + ":" + os.environ["PATH"], "STAND_IN_COUNT": count,
            "STAND_IN_AT": " ".join(str(call) for call in at), "STAND_IN_DOES": does}


def calls(folder):
    """How many calls the stand-ins in `folder` counted."""
    with open(os.path.join(folder, "count"), encoding="utf-8") as count:
        return int(count.read())
