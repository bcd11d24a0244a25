"""Checks the packaging of ccvalidator from outside, with the tools that a
distribution or a Windows build would use on it.

    package_check.py note <program>
    package_check.py resource <script.rc> <work dir>
    package_check.py acceptance <build dir> <work dir>

`note` reads the package metadata note of a program file with readelf;
`resource` compiles the Windows resource script with windres and reads the
version record and icons back from the result; `acceptance` installs the
build into a staging tree, validates what it installed, builds the Debian
package and takes it apart. Each step prints the versions it found.

The expected values come from the environment, set by CMake from the
project version: CCV_VERSION, CCV_VERSION_AS_WRITTEN, CCV_PRODUCT_NAME,
CCV_APP_ID; the tools from CCV_CMAKE, CCV_CPACK, CCV_WINDRES and
CCV_PREPROCESSOR.
"""

import configparser
import filecmp
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

PROGRAM = "ccvalidator"
RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16
LANGUAGE_EN_US = 0x0409
CODE_PAGE_UNICODE = 1200
# The icon sizes of the program file: the drawing itself in 16 colours, and
# the small size scaled from it in full colour.
ICON_SIZES = {(32, 4), (16, 32)}


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def expected(name):
    value = os.environ.get(name)
    expect(value, f"{name} is not set; run this through ctest")
    return value


def version_numbers():
    return tuple(int(part) for part in expected("CCV_VERSION").split("."))


def step(text):
    print(f"==> {text}", flush=True)


def show(text):
    print(f"    {text}", flush=True)


def run(argv, **kwargs):
    """The standard output of a command that must succeed."""
    result = subprocess.run(argv, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise Failure(f"{' '.join(map(str, argv))} failed with status {result.returncode}:\n"
                      f"{result.stdout}{result.stderr}")
    return result.stdout


# The package metadata note.

def loaded_note_sections(program):
    """The sections that lie in PT_NOTE segments, which core dumps keep."""
    out = run(["readelf", "--program-headers", "--wide", program])
    header, _, mapping = out.partition("Section to Segment mapping:")
    types = [line.split()[0] for line in header.split("Program Headers:")[1].splitlines()[2:]
             if line.strip() and not line.strip().startswith("[")]
    sections = set()
    for line in mapping.splitlines():
        match = re.match(r"\s+(\d+)\s+(.*)", line)
        if match and types[int(match.group(1))] == "NOTE":
            sections.update(match.group(2).split())
    return sections


def check_note(program):
    """The package metadata note of an ELF program file, as readelf shows it."""
    out = run(["readelf", "--notes", "--wide", program])
    _, found, notes = out.partition("Displaying notes found in: .note.package\n")
    expect(found, f"{program} has no .note.package section:\n{out}")
    notes = notes.split("Displaying notes found in:")[0]
    expect(re.search(r"^\s+FDO\s+0x[0-9a-f]+\s+FDO_PACKAGING_METADATA\b", notes, re.M),
           f"the note of {program} is not an FDO package metadata note:\n{notes}")
    match = re.search(r"\sPackaging Metadata: (.*)$", notes, re.M)
    expect(match, f"readelf shows no package metadata in {program}:\n{notes}")
    try:
        metadata = json.loads(match.group(1))
    except json.JSONDecodeError as e:
        raise Failure(f"the package metadata of {program} is not JSON ({e}): {match.group(1)}")
    want = {
        "type": "deb",
        "name": PROGRAM,
        "version": expected("CCV_VERSION"),
        "versionAsWritten": expected("CCV_VERSION_AS_WRITTEN"),
        "productName": expected("CCV_PRODUCT_NAME"),
    }
    for key, value in want.items():
        expect(metadata.get(key) == value,
               f"package metadata of {program}: {key} is {metadata.get(key)!r}, not {value!r}")
    expect(".note.package" in loaded_note_sections(program),
           f"the .note.package of {program} lies in no PT_NOTE segment")
    show(f"note: {match.group(1)}")
    return metadata


# The Windows resources.

def aligned(offset):
    return (offset + 3) & ~3


def resource_id(data, offset):
    """A resource type or name: a number after 0xFFFF, or a UTF-16 string."""
    (first,) = struct.unpack_from("<H", data, offset)
    if first == 0xFFFF:
        return struct.unpack_from("<H", data, offset + 2)[0], offset + 4
    end = offset
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[offset:end].decode("utf-16-le"), end + 2


def read_resources(data):
    """The (type, name, language, bytes) of each resource in a .res file."""
    resources = []
    offset = 0
    while offset < len(data):
        size, header_size = struct.unpack_from("<II", data, offset)
        kind, at = resource_id(data, offset + 8)
        name, at = resource_id(data, at)
        (language,) = struct.unpack_from("<H", data, aligned(at) + 6)
        start = offset + header_size
        if size:  # the file starts with an empty entry
            resources.append((kind, name, language, data[start:start + size]))
        offset = aligned(start + size)
    return resources


def version_node(data, offset=0):
    """One node of a VERSIONINFO tree: (key, value, children)."""
    length, value_length, text = struct.unpack_from("<HHH", data, offset)
    key, at = resource_id(data, offset + 6)
    at = aligned(at)
    value_bytes = value_length * 2 if text else value_length
    value = data[at:at + value_bytes]
    if text:
        value = value.decode("utf-16-le").rstrip("\0")
    at = aligned(at + value_bytes)
    children = []
    while at < offset + length:
        child, at = version_node(data, at)
        children.append(child)
    return (key, value, children), aligned(offset + length)


def child(node, key):
    matches = [c for c in node[2] if c[0] == key]
    expect(len(matches) == 1, f"the version record has {len(matches)} blocks {key!r}, not one")
    return matches[0]


def check_version_record(data):
    root, _ = version_node(data)
    expect(root[0] == "VS_VERSION_INFO", f"the version record starts with {root[0]!r}")
    fixed = struct.unpack("<13I", root[1])
    expect(fixed[0] == 0xFEEF04BD, "the version record has no VS_FIXEDFILEINFO")
    numbers = version_numbers()
    for label, high, low in (("FILEVERSION", fixed[2], fixed[3]), ("PRODUCTVERSION", fixed[4], fixed[5])):
        found = (high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF)
        expect(found == numbers, f"{label} is {found}, not {numbers}")
        show(f"resource: {label} {','.join(map(str, found))}")
    expect(fixed[8] == 0x40004 and fixed[9] == 1, "the version record does not describe a Windows application")

    table = child(child(root, "StringFileInfo"), "040904B0")
    strings = {key: value for key, value, _ in table[2]}
    written = expected("CCV_VERSION_AS_WRITTEN")
    name = expected("CCV_PRODUCT_NAME")
    want = {"FileVersion": written, "ProductVersion": written, "FileDescription": name, "ProductName": name}
    for key, value in want.items():
        expect(strings.get(key) == value, f"{key} is {strings.get(key)!r}, not {value!r}")
        show(f'resource: {key} "{value}"')
    translation = child(child(root, "VarFileInfo"), "Translation")[1]
    expect(translation == struct.pack("<HH", LANGUAGE_EN_US, CODE_PAGE_UNICODE),
           f"the translation is {translation.hex()}, not English (United States), Unicode")


def check_icons(resources):
    groups = [r for r in resources if r[0] == RT_GROUP_ICON]
    expect(len(groups) == 1, f"the program file has {len(groups)} icons, not one")
    group = groups[0][3]
    _, kind, count = struct.unpack_from("<HHH", group)
    expect(kind == 1, "the icon group is not an icon")
    images = {r[1]: r[3] for r in resources if r[0] == RT_ICON}
    sizes = set()
    for i in range(count):
        width, height, _, _, _, bits, _, image_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        expect(image_id in images, f"the icon group names image {image_id}, which is missing")
        # The bitmap holds colour and mask, so twice the height.
        header = struct.unpack_from("<IiiHH", images[image_id])
        expect(header[:5] == (40, width, 2 * height, 1, bits),
               f"icon image {image_id} is not the {width}x{height} {bits}-bit image its group says")
        sizes.add((width, bits))
    expect(sizes == ICON_SIZES, f"the icon has the images {sorted(sizes)}, not {sorted(ICON_SIZES)}")
    show("resource: icon " + ", ".join(f"{w}x{w} {b}-bit" for w, b in sorted(sizes, reverse=True)))


def check_resource(script, work):
    os.makedirs(work, exist_ok=True)
    res = os.path.join(work, "ccvalidator.res")
    # The script needs no headers, so the host preprocessor serves.
    preprocessor = expected("CCV_PREPROCESSOR")
    run([expected("CCV_WINDRES"), f"--preprocessor={preprocessor}", "--preprocessor-arg=-E",
         "--preprocessor-arg=-xc", "--preprocessor-arg=-DRC_INVOKED",
         "--input-format=rc", "--output-format=res", "-i", script, "-o", res])
    with open(res, "rb") as f:
        resources = read_resources(f.read())
    versions = [r for r in resources if r[0] == RT_VERSION]
    expect(len(versions) == 1, f"the program file has {len(versions)} version records, not one")
    expect(versions[0][2] == LANGUAGE_EN_US, f"the version record's language is {versions[0][2]:#06x}")
    check_version_record(versions[0][3])
    check_icons(resources)


# The installed files.

def read_desktop_entry(path):
    parser = configparser.RawConfigParser(interpolation=None, delimiters=("=",))
    parser.optionxform = str  # keys are case-sensitive
    parser.read(path, encoding="utf-8")
    expect(parser.has_section("Desktop Entry"), f"{path} has no [Desktop Entry] group")
    return dict(parser["Desktop Entry"])


def installed_files():
    app_id = expected("CCV_APP_ID")
    return {
        "program": f"bin/{PROGRAM}",
        "desktop": f"share/applications/{app_id}.desktop",
        "metainfo": f"share/metainfo/{app_id}.metainfo.xml",
        "icon 32": f"share/icons/hicolor/32x32/apps/{app_id}.png",
        "icon 16": f"share/icons/hicolor/16x16/apps/{app_id}.png",
    }


def check_desktop_entry(path):
    run(["desktop-file-validate", path])
    entry = read_desktop_entry(path)
    want = {"Type": "Application", "Name": expected("CCV_PRODUCT_NAME"), "Exec": PROGRAM,
            "Icon": expected("CCV_APP_ID"), "Categories": "Utility;"}
    for key, value in want.items():
        expect(entry.get(key) == value, f"desktop entry: {key} is {entry.get(key)!r}, not {value!r}")
    expect(entry.get("StartupWMClass"), "the desktop entry has no StartupWMClass")
    show(f"desktop entry: Name={entry['Name']}, Exec={entry['Exec']}, StartupWMClass={entry['StartupWMClass']}")


def check_metainfo(path):
    run(["appstreamcli", "validate", "--no-net", path])
    component = ElementTree.parse(path).getroot()
    app_id = expected("CCV_APP_ID")

    def text(tag):
        return (component.findtext(tag) or "").strip()
    expect(text("id") == app_id, f"metainfo: id is {text('id')!r}, not {app_id!r}")
    expect(text("name") == expected("CCV_PRODUCT_NAME"), f"metainfo: name is {text('name')!r}")
    launchable = component.find("launchable[@type='desktop-id']")
    expect(launchable is not None and launchable.text == f"{app_id}.desktop",
           "metainfo: the launchable is not the desktop entry")
    releases = [r.get("version") for r in component.iter("release")]
    expect(releases[:1] == [expected("CCV_VERSION")], f"metainfo: the latest release is {releases[:1]}")
    show(f"metainfo: {text('id')} release {releases[0]}")


def check_png(path, size):
    with open(path, "rb") as f:
        head = f.read(26)
    expect(head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    width, height, depth, colour = struct.unpack(">IIBB", head[16:26])
    expect((width, height) == (size, size), f"{path} is {width}x{height}, not {size}x{size}")
    expect((depth, colour) == (8, 6), f"{path} is not 8-bit RGBA")


def check_install(root):
    files = installed_files()
    for label, relative in files.items():
        expect(os.path.isfile(os.path.join(root, relative)), f"the {label} is not installed as {relative}")
    check_desktop_entry(os.path.join(root, files["desktop"]))
    check_metainfo(os.path.join(root, files["metainfo"]))
    for size in (32, 16):
        check_png(os.path.join(root, files[f"icon {size}"]), size)
    check_note(os.path.join(root, files["program"]))


# The Debian package.

def check_deb(deb, work, staged):
    fields = {}
    for line in run(["dpkg-deb", "--field", deb]).splitlines():
        if line[:1].strip():
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    want = {"Package": PROGRAM, "Version": expected("CCV_VERSION"), "Section": "utils"}
    for key, value in want.items():
        expect(fields.get(key) == value, f"package: {key} is {fields.get(key)!r}, not {value!r}")

    def names(field):
        """The package names of a relation field, without versions."""
        return [d.split()[0] for d in fields.get(field, "").split(",") if d.strip()]

    depends = names("Depends")
    for library in ("libqt6widgets6", "libqt6gui6", "libc6", "libstdc++6"):
        expect(library in depends, f"package: Depends names no {library}: {fields.get('Depends')!r}")
    # Qt's platform plugins are loaded at run time, so no library link names them.
    expect("qt6-qpa-plugins" in depends, f"package: Depends names no X11 platform plugin: {fields.get('Depends')!r}")
    expect("qt6-wayland" in names("Recommends"), f"package: Recommends no qt6-wayland: {fields.get('Recommends')!r}")
    for key in ("Maintainer", "Description", "Architecture"):
        expect(fields.get(key), f"package: no {key}")
    show(f"package: {fields['Package']} {fields['Version']} {fields['Architecture']}")
    show(f"package: Depends: {fields['Depends']}")

    unpacked = os.path.join(work, "unpacked")
    run(["dpkg-deb", "--extract", deb, unpacked])
    root = os.path.join(unpacked, "usr")
    for label, relative in installed_files().items():
        path = os.path.join(root, relative)
        expect(os.path.isfile(path), f"package: the {label} is not in it as /usr/{relative}")
        # The program is stripped in the package; the other files are the staged ones.
        if label != "program":
            expect(filecmp.cmp(path, os.path.join(staged, relative), shallow=False),
                   f"package: /usr/{relative} differs from the installed one")
    show(f"package: holds /usr/{', /usr/'.join(installed_files().values())}")
    check_note(os.path.join(root, installed_files()["program"]))


def acceptance(build, work):
    shutil.rmtree(work, ignore_errors=True)
    staged = os.path.join(work, "staging")
    step(f"cmake --install {build} --prefix {staged}")
    run([expected("CCV_CMAKE"), "--install", build, "--prefix", staged])
    check_install(staged)

    step("x86_64-w64-mingw32-windres on the resource script")
    check_resource(os.path.join(build, "packaging", "ccvalidator.rc"), os.path.join(work, "windres"))

    step("cpack -G DEB, then dpkg-deb on the package")
    packages = os.path.join(work, "cpack")
    run([expected("CCV_CPACK"), "-G", "DEB", "-B", packages, "--config",
         os.path.join(build, "CPackConfig.cmake")])
    debs = [name for name in os.listdir(packages) if name.endswith(".deb")]
    expect(len(debs) == 1, f"cpack made {debs}, not one package")
    arch = run(["dpkg", "--print-architecture"]).strip()
    want = f"{PROGRAM}_{expected('CCV_VERSION')}_{arch}.deb"
    expect(debs[0] == want, f"the package is {debs[0]}, not {want}")
    show(f"package file: {debs[0]}")
    check_deb(os.path.join(packages, debs[0]), work, staged)


def main(argv):
    commands = {"note": (check_note, 1), "resource": (check_resource, 2), "acceptance": (acceptance, 2)}
    if len(argv) < 2 or argv[1] not in commands or len(argv) - 2 != commands[argv[1]][1]:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        commands[argv[1]][0](*argv[2:])
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    print("OK")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
