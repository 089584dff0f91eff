"""What the HTML view's tests share: the record of checks, and the page's
model read back as one object."""
import json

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
