"""Screenshots as pixels: what changed between two of them, and how well it reads."""
import subprocess


class Shot:
    """A screenshot's RGB pixels (read with ImageMagick from the PNG it was saved as)."""

    def __init__(self, path, width, height):
        self.path = path
        self.width = width
        self.height = height
        self.rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                                  check=True, timeout=30).stdout
        if len(self.rgb) != width * height * 3:
            raise ValueError("%s is not %dx%d" % (path, width, height))

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def same_as(self, other, area):
        return all(self.row(y, area) == other.row(y, area) for y in range(area[1], area[1] + area[3]))

    def area(self, area):
        return b"".join(self.row(y, area) for y in range(area[1], area[1] + area[3]))

    def row(self, y, area):
        start = (y * self.width + area[0]) * 3
        return self.rgb[start:start + area[2] * 3]


def changed_pixels(before, after, area, threshold=8):
    """The points of `area` whose colour differs between the shots by more than `threshold` in
    a channel (0-255)."""
    x0, y0, w, h = area
    points = []
    for y in range(y0, y0 + h):
        old, new = before.row(y, area), after.row(y, area)
        if old == new:
            continue
        for i in range(0, w * 3, 3):
            if max(abs(old[i + c] - new[i + c]) for c in range(3)) > threshold:
                points.append((x0 + i // 3, y))
    return points


def differing_share(screen, area, window, threshold=8):
    """The share of `area`'s pixels on the screen that differ from the window's own image
    (`window`, the size of `area`) by more than `threshold` in a channel."""
    x0, y0, w, h = area
    differing = 0
    for y in range(h):
        seen, own = screen.row(y0 + y, area), window.row(y, (0, 0, w, h))
        if seen == own:
            continue
        differing += sum(1 for i in range(0, w * 3, 3)
                         if max(abs(seen[i + c] - own[i + c]) for c in range(3)) > threshold)
    return differing / float(w * h)


def bounding_box(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def luminance(rgb):
    """Relative luminance (WCAG 2) of an sRGB colour."""
    def linear(channel):
        c = channel / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = map(linear, rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def ink_contrast(before, after, points):
    """How the item's ink reads against the bar: each changed pixel's contrast with the bar's
    colour there before the item came; the value at three quarters up that range, so that the
    anti-aliased rim (half ink, half bar) doesn't count as the ink and a stray pixel doesn't
    either."""
    ratios = sorted(contrast(after.pixel(x, y), before.pixel(x, y)) for x, y in points)
    return ratios[min(len(ratios) - 1, len(ratios) * 3 // 4)] if ratios else 1.0


def bar_colour(before, area):
    """The bar's most common colour in `area` before the item came."""
    counts = {}
    for y in range(area[1], area[1] + area[3]):
        for x in range(area[0], area[0] + area[2]):
            colour = before.pixel(x, y)
            counts[colour] = counts.get(colour, 0) + 1
    return max(counts, key=counts.get)
