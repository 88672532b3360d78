"""Files past 2 GiB, which a 32-bit build opens, reads and replaces only with 64-bit file offsets:
sparse files, so that they take no room on the disk."""

import os
import unittest

from expect import ToolTest, write_message

PAST_2_GIB = 2**31 + 4096


class LargeFiles(ToolTest):
    def sparse(self, name, head, size, tail):
        """A file of `size` bytes: `head`, a hole of NUL bytes, and `tail` at its end."""
        with open(self.path(name), "wb") as f:
            f.write(head)
            f.seek(size - len(tail))
            f.write(tail)

    def run_tool(self, *args):
        # Under emulation, reading 2 GiB takes minutes.
        return super().run_tool(*args, timeout=600)

    def test_a_listing_past_2_gib_is_read_to_its_end(self):
        # One annotation line of 2 GiB, its NUL bytes included, then the lines that are kept.
        self.sparse("LISTING", b"@", PAST_2_GIB, b"\nkept\n@note\nlast")
        result = self.run_tool("src")
        self.assertEqual((result.stdout, result.stderr), (b"", b""))
        self.assertEqual(self.read("src"), b"kept\nlast")

    def test_a_source_past_2_gib_is_replaced(self):
        self.write("LISTING", b"@note\nnew\n")
        self.sparse("src", b"old", PAST_2_GIB, b"end of the old source\n")
        result = self.run_tool("src")
        self.assertEqual((result.stdout, result.stderr), (b"", b""))
        self.assertEqual(self.read("src"), b"new\n")

    def test_a_listing_past_2_gib_given_as_its_own_source_is_left_as_it_was(self):
        self.sparse("LISTING", b"@", PAST_2_GIB, b"\nkept\n")
        result = self.run_tool("LISTING")
        self.assertEqual((result.stdout, result.stderr), (write_message(b"LISTING"), b""))
        self.assertEqual(os.path.getsize(self.path("LISTING")), PAST_2_GIB)


if __name__ == "__main__":
    unittest.main()
