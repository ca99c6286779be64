"""The canonical layout of data files, as homelife-check --format writes it: two-space indent,
keys in their given order, a value on one line when it fits in WIDTH columns (with its comma),
otherwise one member or element per line. The generators under scripts/ write through it, and
the suite compares their output with the committed files letter for letter."""
import json

WIDTH = 110


def canonical_text(data):
    """The document's text with a final newline; the top level always opens over several lines."""
    def key(k):
        return json.dumps(k, ensure_ascii=False)

    def flat(v):
        if isinstance(v, dict):
            return "{" + ", ".join(key(k) + ": " + flat(x) for k, x in v.items()) + "}"
        if isinstance(v, list):
            return "[" + ", ".join(flat(x) for x in v) + "]"
        return json.dumps(v, ensure_ascii=False)

    def write(v, indent, column, expand=False):
        one = flat(v)
        if not isinstance(v, (dict, list)) or not v or (not expand and column + len(one.encode()) + 1 <= WIDTH):
            return one
        inner = " " * (indent + 2)
        if isinstance(v, dict):
            items = [inner + key(k) + ": " + write(x, indent + 2, len(inner) + len(key(k).encode()) + 2)
                     for k, x in v.items()]
            return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
        items = [inner + write(x, indent + 2, len(inner)) for x in v]
        return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"

    return write(data, 0, 0, expand=True) + "\n"
