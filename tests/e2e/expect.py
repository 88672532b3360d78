"""What the tool must write and say, for the end-to-end tests."""


def read_message(name):
    return b"Quillarn: Cannot read file '" + name + b"'.\n"


def write_message(name):
    return b"Quillarn: Cannot write file '" + name + b"'.\n"


def drop_annotations(listing):
    """What the source must be: every line of the listing that does not begin with "@"."""
    return b"".join(line for line in listing.splitlines(keepends=True) if not line.startswith(b"@"))
