"""What the HTML view's tests share: the record of checks, the page's
model decoded by the page's own script, and read back as one object."""
import json
import os
import re
import shutil
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

failures = []


def check(ok, what):
    print(("ok     " if ok else "FAILED ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def parse_model(text):
    """The model's lines as one object: the header's keys, the entries, the
    end line and the page line."""
    lines = [json.loads(line) for line in text.split("\n") if line]
    model = {"entries": [x for x in lines if "path" in x]}
    for x in lines:
        if "file" in x:
            model.update(x)
        elif "page" in x:
            model["page"] = x["page"]
        elif "end" in x and "path" not in x:
            model["end"] = x
    return model


def decode_page(page):
    """The JSON listing and the page line that a page's model decodes to,
    by the page's own script under Node, as the browser decodes it."""
    node = shutil.which("node") or shutil.which("nodejs")
    with tempfile.NamedTemporaryFile(suffix=".html") as f:
        f.write(page)
        f.flush()
        done = subprocess.run([node, os.path.join(HERE, "decode_page.js"), f.name],
                              capture_output=True, check=True)
    return done.stdout.decode("utf-8")


# The bytes block as the page holds it: the block and the templates that
# carry the rest of its pieces.
BYTES_BLOCK = re.compile(r' id="bytes">(.*?)</(?:script|template)>\n<script>', re.S)


def bytes_block(text):
    """The text of a page's bytes block, with the breaks between its pieces."""
    return BYTES_BLOCK.search(text).group(1)


def page_base64(text):
    """The base64 of a page's bytes, its pieces joined."""
    return bytes_block(text).replace('</template><template class="bytes">', "")
