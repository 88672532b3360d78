"""Laying out the tables: aligned columns, figures with their spread."""


def fmt(v, form):
    return "-" if v is None else format(v, form)


def fmt_span(pair, form):
    """"lo-hi", or one figure when both are the same, or "-"."""
    if pair is None:
        return "-"
    lo, hi = (format(x, form) for x in pair)
    return lo if lo == hi else "%s-%s" % (lo, hi)


def fmt_spread(median, quartiles, form):
    """"median (q1-q3)", or "-" without a median."""
    if median is None:
        return "-"
    return format(median, form) + ("" if quartiles is None else " (%s)" % fmt_span(quartiles, form))


def print_table(head, rows):
    """head: lines of column titles; rows: lists of cells. The first column is left-aligned, the
    others right-aligned. A row of two cells in a wider table is a name and a text that runs on
    across the other columns, left-aligned, whatever their widths."""
    n = len(head[0])
    full = [r for r in rows + head if len(r) == n]
    widths = [max(len(r[i]) for r in (rows + head if i == 0 else full)) for i in range(n)]

    def line(r):
        if len(r) < n:
            return (r[0].ljust(widths[0]) + "  " + r[1]).rstrip()
        return "  ".join([r[0].ljust(widths[0])] + [r[i].rjust(widths[i]) for i in range(1, n)]).rstrip()

    for h in head:
        print(line(h))
    print("  ".join("-" * w for w in widths))
    for r in rows:
        print(line(r))
