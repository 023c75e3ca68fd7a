#!/usr/bin/env python3
"""Puts the page together: web/page.html with the terminal's style and
scripts inlined (xterm.js and its fit addon, with their licence texts), the
program as emscripten built it (its WebAssembly inside), and the page's own
script, web/terminal.js; and SHA256SUMS beside it. The content security
policy lets in exactly these scripts, by their hashes, and allows no request
at all. The same inputs give the same bytes.

usage: build_page.py --template page.html --terminal terminal.js
                     --program compound.js --node-modules DIR
                     --version VERSION --output compound.html"""
import argparse
import base64
import hashlib
import json
import os
import re
import sys


def read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


def package(node_modules, name):
    """The package's main script without its source map comment, which
    would make the browser's developer tools ask for a file that is not
    there; its version; and its licence text."""
    folder = os.path.join(node_modules, *name.split("/"))
    manifest = json.loads(read(os.path.join(folder, "package.json")))
    script = re.sub(r"\n?//# sourceMappingURL=\S+\s*$", "\n", read(os.path.join(folder, manifest["main"])))
    return script, manifest["version"], read(os.path.join(folder, "LICENSE"))


def inline_script(text, what):
    """`text` as an inline script, and its hash for the policy. Inside a
    script element the HTML parser still looks for these; none may be in it."""
    for stop in ("</script", "<!--", "<script"):
        if stop in text.lower():
            sys.exit(f"build_page.py: {what} holds {stop!r}, which would end its script element early")
    digest = base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode()
    return f"<script>{text}</script>", f"'sha256-{digest}'"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("template", "terminal", "program", "node-modules", "version", "output"):
        parser.add_argument(f"--{option}", required=True)
    arguments = parser.parse_args()

    xterm, xterm_version, xterm_licence = package(arguments.node_modules, "@xterm/xterm")
    fit, fit_version, fit_licence = package(arguments.node_modules, "@xterm/addon-fit")
    style = read(os.path.join(arguments.node_modules, "@xterm", "xterm", "css", "xterm.css"))
    scripts = [
        (f"/*! @xterm/xterm {xterm_version}\n\n{xterm_licence.strip()}\n*/\n{xterm}", "xterm.js"),
        (f"/*! @xterm/addon-fit {fit_version}\n\n{fit_licence.strip()}\n*/\n{fit}", "the fit addon"),
        (read(arguments.program), "the program"),
        (read(arguments.terminal), "web/terminal.js"),
    ]
    elements, hashes = zip(*(inline_script(text, what) for text, what in scripts))
    policy = ("default-src 'none'; script-src " + " ".join(hashes)
              + " 'wasm-unsafe-eval'; style-src 'unsafe-inline'; img-src data:; connect-src data:; form-action 'none'; base-uri 'none'")
    page = read(arguments.template)
    for name, value in (("POLICY", policy), ("VERSION", arguments.version), ("XTERM_STYLE", style.strip()),
                        ("SCRIPTS", "\n".join(elements))):
        if f"@{name}@" not in page:
            sys.exit(f"build_page.py: the template has no @{name}@")
        page = page.replace(f"@{name}@", value)

    with open(arguments.output, "w", encoding="utf-8", newline="\n") as file:
        file.write(page)
    digest = hashlib.sha256(page.encode("utf-8")).hexdigest()
    with open(os.path.join(os.path.dirname(arguments.output), "SHA256SUMS"), "w", encoding="utf-8",
              newline="\n") as sums:
        sums.write(f"{digest}  {os.path.basename(arguments.output)}\n")


if __name__ == "__main__":
    main()
