"""Laying out the tables: aligned columns, figures with their spread, goals met or missed."""


def verdict(value, limit):
    if value is None:
        return "n/a"
    return "met" if value <= limit else "MISSED"


def fmt(v, form):
    return "-" if v is None else format(v, form)


def fmt_span(pair, form):
    """"lo-hi", or one figure when both are the same, or "-"."""
    if pair is None:
        return "-"
    lo, hi = (format(x, form) for x in pair)
    return lo if lo == hi else "%s-%s" % (lo, hi)


def print_table(head, rows):
    """head: lines of column titles; rows: lists of cells. The first column is left-aligned,
    the last one (the goals) runs on unaligned, the others are right-aligned."""
    n = len(head[0])
    widths = [max(len(r[i]) for r in rows + head) for i in range(n)]

    def line(r):
        cells = [r[0].ljust(widths[0])] + [r[i].rjust(widths[i]) for i in range(1, n - 1)] + [r[-1]]
        return "  ".join(cells).rstrip()

    for h in head:
        print(line(h))
    print("  ".join("-" * w for w in widths[:-1]) + "  " + "-" * max(5, len(head[0][-1])))
    for r in rows:
        print(line(r))
