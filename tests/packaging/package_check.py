"""Checks the packaging of ccvalidator from outside, with the tools that a
distribution or a Windows build would use on it.

    package_check.py note <program>
    package_check.py resource <script.rc> <work dir>
    package_check.py acceptance <build dir> <work dir>
    package_check.py debian <source dir> <build dir> <work dir>
    package_check.py required <source dir> <work dir>

`note` reads the package metadata note of a program file with readelf;
`resource` compiles the Windows resource script with windres and reads the
version record and icons back from the result; `acceptance` installs the
build into a staging tree and validates what it installed; `debian` builds
the Debian package from a copy of the source as Debian does
(dpkg-buildpackage), checks it with lintian and hardening-check, takes it
apart, and checks that its Depends pull in the fonts that the layout falls
back on; `required` configures the source without each X11 library that
the windows need and expects the configure step to stop. Each step prints
what it found.

The expected values come from the environment, set by CMake from the
project version: CCV_VERSION, CCV_VERSION_AS_WRITTEN, CCV_PRODUCT_NAME,
CCV_APP_ID; the tools from CCV_CMAKE, CCV_WINDRES and CCV_PREPROCESSOR.
"""

import configparser
import filecmp
import gzip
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
        "manual page": f"share/man/man1/{PROGRAM}.1",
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


# The dynamic section.

def search_paths(program):
    """The RUNPATH and RPATH entries of an ELF program file, by tag."""
    out = run(["readelf", "--dynamic", "--wide", program])
    paths = {}
    for tag, value in re.findall(r"\((RUNPATH|RPATH)\)\s+Library r(?:un)?path: \[(.*)\]", out):
        paths[tag] = value.split(":")
    return paths


def check_no_search_path(program):
    """An installed program finds its libraries where the system keeps them."""
    paths = search_paths(program)
    expect(not paths, f"{program} has {paths}; an installed program needs no library search path")
    show(f"dynamic section of {program}: no RUNPATH, no RPATH")


def check_build_tree_search_path(program):
    """An empty entry means the working directory, where the program would
    look for every library it loads."""
    paths = search_paths(program)
    for tag, entries in paths.items():
        expect("" not in entries, f"{program} has the {tag} {':'.join(entries)!r}, with empty entries")
    show(f"dynamic section of {program}: {paths or 'no RUNPATH, no RPATH'}")


# The Debian package.

def relations(field):
    """The alternatives of each relation of a Depends field, as package
    names without versions or architecture qualifiers."""
    return [[alternative.split("(")[0].split(":")[0].strip() for alternative in relation.split("|")]
            for relation in field.split(",") if relation.strip()]


def installed_packages():
    """The installed packages of this machine: name to (provides, depends)."""
    out = run(["dpkg-query", "--show", "--showformat",
               "${Package}\t${db:Status-Abbrev}\t${Provides}\t${Pre-Depends}, ${Depends}\n"])
    packages = {}
    for line in out.splitlines():
        name, status, provides, depends = line.split("\t")
        if status.startswith("ii"):
            packages[name] = ([names[0] for names in relations(provides)], relations(depends))
    return packages


def pulled_in(depends):
    """The installed packages that a Depends field pulls in, through the
    Depends of each in turn: of each relation, the first alternative that
    is installed, as apt would choose it."""
    packages = installed_packages()
    providers = {}
    for name, (provides, _) in packages.items():
        for virtual in provides:
            providers.setdefault(virtual, []).append(name)
    found = set()
    todo = relations(depends)
    while todo:
        for alternative in todo.pop():
            chosen = [alternative] if alternative in packages else providers.get(alternative, [])[:1]
            if chosen:
                if chosen[0] not in found:
                    found.add(chosen[0])
                    todo.extend(packages[chosen[0]][1])
                break
    return found


def fallback_fonts(source):
    """The family that the layout falls back on for each Windows family
    that it names: the first stand-in of each row of its table."""
    path = os.path.join(source, "ui", "fonts.cpp")
    with open(path, encoding="utf-8") as f:
        table = re.search(r"kFallbacks\[\] = \{(.*?)\n\};", f.read(), re.S)
    expect(table, f"{path} holds no table kFallbacks")
    rows = re.findall(r'\{"([^"]+)", \{"([^"]+)"', table.group(1))
    expect(rows, f"no rows read from the table kFallbacks of {path}")
    return dict(rows)


def font_package(family):
    """The package that holds the regular face of a font family, as
    fontconfig finds it here."""
    found = run(["fc-match", "--format", "%{family}\n%{file}", f"{family}:weight=regular:slant=roman"])
    families, _, path = found.partition("\n")
    expect(family in families.split(","), f"the font {family} is not installed here (fontconfig gives {families})")
    owners = subprocess.run(["dpkg-query", "--search", os.path.realpath(path)], capture_output=True, text=True)
    expect(owners.returncode == 0, f"no package holds {path}, the font {family}")
    return owners.stdout.split(":")[0], path


def check_platform_plugin_pulled_in(depends):
    """Qt loads its X11 platform plugin at run time, so no library link
    names it: the package that holds it must come with Depends all the
    same, and no package that the program never loads from."""
    plugins = run(["qmake6", "-query", "QT_INSTALL_PLUGINS"]).strip()
    path = os.path.join(plugins, "platforms", "libqxcb.so")
    owners = subprocess.run(["dpkg-query", "--search", path], capture_output=True, text=True)
    expect(owners.returncode == 0, f"no package holds {path}, Qt's X11 platform plugin")
    package = owners.stdout.split(":")[0]
    expect(package in pulled_in(depends), f"package: Depends pull in no {package}, which holds {path}")
    named = [names[0] for names in relations(depends)]
    expect("qt6-qpa-plugins" not in named, "package: Depends name qt6-qpa-plugins, whose plugins the program never loads")
    show(f"package: Qt's X11 platform plugin from {package}, pulled in by Depends")


def check_fonts_pulled_in(depends, source):
    """Where the Windows fonts are missing, as on any Debian system, the
    windows take the stand-ins, and without those the title overruns its
    label: a plain install must bring them."""
    packages = pulled_in(depends)
    for family, fallback in sorted(fallback_fonts(source).items()):
        package, path = font_package(fallback)
        expect(package in packages, f"package: Depends pull in no {package}, which holds {fallback} ({path}), "
                                    f"the stand-in for {family}")
        show(f"package: {fallback} for {family}, from {package}, pulled in by Depends")


def check_hardening(program, objects):
    """hardening-check on the program. Where the C library's start files
    lack control-flow protection (Debian 12's do), the linker drops it from
    the program, however the program's own code was compiled; that code is
    then checked object by object."""
    argv = ["hardening-check", program]
    start_file = run(["gcc", "-print-file-name=Scrt1.o"]).strip()
    if run(["dpkg", "--print-architecture"]).strip() == "amd64" \
            and "IBT, SHSTK" not in run(["readelf", "--notes", start_file]):
        argv.insert(1, "--nocfprotection")
        for path in objects:
            expect("x86 feature: IBT, SHSTK" in run(["readelf", "--notes", path]),
                   f"{path} was compiled without control-flow protection")
        show(f"{len(objects)} objects of the program with control-flow protection (IBT, SHSTK); "
             f"{start_file} without it")
    for line in run(argv).splitlines()[1:]:
        show(f"hardening-check:{line}")


def copy_source(source, copy):
    """The source as a clone holds it, without build trees or what a
    package build leaves behind."""
    top = {"build", "obj-", ".git"}
    shutil.copytree(source, copy, symlinks=True, ignore=lambda directory, names: [
        name for name in names
        if os.path.samefile(directory, source) and any(name.startswith(prefix) for prefix in top)])
    for leftover in (".debhelper", "ccvalidator", "debhelper-build-stamp", "files", "ccvalidator.debhelper.log"):
        path = os.path.join(copy, "debian", leftover)
        if os.path.isdir(path):
            shutil.rmtree(path)
        elif os.path.exists(path):
            os.remove(path)


def deb_fields(deb):
    fields = {}
    for line in run(["dpkg-deb", "--field", deb]).splitlines():
        if line[:1].strip():
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    return fields


def check_deb(deb, work, staged, source):
    fields = deb_fields(deb)
    want = {"Package": PROGRAM, "Version": expected("CCV_VERSION"), "Section": "utils"}
    for key, value in want.items():
        expect(fields.get(key) == value, f"package: {key} is {fields.get(key)!r}, not {value!r}")

    depends = [names[0] for names in relations(fields.get("Depends", ""))]
    for library in ("libqt6widgets6", "libqt6gui6", "libc6", "libstdc++6", "libxcb1", "libxcb-ewmh2"):
        expect(library in depends, f"package: Depends names no {library}: {fields.get('Depends')!r}")
    check_platform_plugin_pulled_in(fields["Depends"])
    # The program's platform theme is built on Qt's private classes: only
    # the Qt that it was built with will do.
    abi = run(["dpkg-query", "-W", "-f=${Provides}", "libqt6core6"]).strip()
    pinned = [" ".join(relation.split()) for relation in fields.get("Depends", "").split(",")]
    expect(abi.startswith("qt6-base-abi (= ") and abi in pinned,
           f"package: Depends does not pin {abi!r}: {fields.get('Depends')!r}")
    expect(["qt6-wayland"] in relations(fields.get("Recommends", "")),
           f"package: Recommends no qt6-wayland: {fields.get('Recommends')!r}")
    for key in ("Maintainer", "Description", "Architecture"):
        expect(fields.get(key), f"package: no {key}")
    show(f"package: {fields['Package']} {fields['Version']} {fields['Architecture']}")
    show(f"package: Depends: {fields['Depends']}")
    check_fonts_pulled_in(fields["Depends"], source)

    unpacked = os.path.join(work, "unpacked")
    run(["dpkg-deb", "--extract", deb, unpacked])
    root = os.path.join(unpacked, "usr")
    # What the build installs, the manual page compressed, and Debian's
    # changelog and copyright beside it: nothing else.
    staged_files = {os.path.relpath(os.path.join(d, n), staged) for d, _, names in os.walk(staged) for n in names}
    packaged = {os.path.relpath(os.path.join(d, n), root) for d, _, names in os.walk(root) for n in names}
    doc = {f"share/doc/{PROGRAM}/changelog.gz", f"share/doc/{PROGRAM}/copyright"}
    want_files = {f"{name}.gz" if name.startswith("share/man/") else name for name in staged_files} | doc
    expect(packaged == want_files, f"package: holds {sorted(packaged - want_files)} more and "
                                   f"{sorted(want_files - packaged)} less than the build installs")
    for relative in staged_files - {installed_files()["program"]}:
        path = os.path.join(root, relative)
        if relative.startswith("share/man/"):
            with gzip.open(f"{path}.gz") as packed, open(os.path.join(staged, relative), "rb") as plain:
                same = packed.read() == plain.read()
        else:
            same = filecmp.cmp(path, os.path.join(staged, relative), shallow=False)
        expect(same, f"package: /usr/{relative} differs from the one the build installs")
    show(f"package: holds /usr/{', /usr/'.join(sorted(packaged))}")
    program = os.path.join(root, installed_files()["program"])
    metadata = check_note(program)
    expect(metadata.get("architecture") == fields["Architecture"],
           f"the note of the packaged program names the architecture {metadata.get('architecture')!r}, "
           f"the package {fields['Architecture']!r}")
    check_no_search_path(program)
    return program


def debian(source, build, work):
    shutil.rmtree(work, ignore_errors=True)
    staged = os.path.join(work, "staging")
    run([expected("CCV_CMAKE"), "--install", build, "--prefix", staged])

    copy = os.path.join(work, PROGRAM)
    copy_source(source, copy)
    step(f"dpkg-buildpackage -us -uc -b in a copy of the source, {copy}")
    log = os.path.join(work, "dpkg-buildpackage.log")
    # lintian and the tools of the build keep their temporary files in the
    # work folder, not the machine's /tmp.
    scratch = os.path.join(work, "tmp")
    os.makedirs(scratch)
    environment = dict(os.environ, DEB_BUILD_OPTIONS=f"parallel={len(os.sched_getaffinity(0))}", TMPDIR=scratch)
    with open(log, "w") as out:
        built = subprocess.run(["dpkg-buildpackage", "-us", "-uc", "-b"], cwd=copy, env=environment,
                               stdout=out, stderr=subprocess.STDOUT)
    with open(log) as f:
        logged = f.read()
    if built.returncode != 0:
        tail = logged.splitlines(keepends=True)[-40:]
        raise Failure(f"dpkg-buildpackage failed with status {built.returncode} (log: {log}):\n{''.join(tail)}")
    # The package build runs the headless tests, all of them passed.
    tested = re.search(r"^100% tests passed, 0 tests failed out of (\d+)$", logged, re.M)
    expect(tested and int(tested.group(1)) > 0, f"dpkg-buildpackage ran no tests in dh_auto_test (log: {log})")
    show(f"dh_auto_test: {tested.group(0)}")
    version = expected("CCV_VERSION")
    arch = run(["dpkg", "--print-architecture"]).strip()
    deb = os.path.join(work, f"{PROGRAM}_{version}_{arch}.deb")
    expect(os.path.isfile(deb), f"dpkg-buildpackage made no {os.path.basename(deb)}: {sorted(os.listdir(work))}")
    show(f"package file: {os.path.basename(deb)}")

    step("lintian --pedantic on the package")
    changes = os.path.join(work, f"{PROGRAM}_{version}_{arch}.changes")
    linted = subprocess.run(["lintian", "--pedantic", "--display-info", "--fail-on", "error,warning", changes],
                            capture_output=True, text=True, env=environment)
    tags = [line for line in linted.stdout.splitlines() if re.match(r"[EWIPX]: ", line)]
    for tag in tags:
        show(f"lintian: {tag}")
    expect(linted.returncode == 0, f"lintian failed with status {linted.returncode}:\n"
                                   f"{linted.stdout}{linted.stderr}")
    show(f"lintian: {len(tags)} tags, none an error or a warning")

    step("dpkg-deb on the package")
    program = check_deb(deb, work, staged, source)
    step("hardening-check on the packaged program")
    # debhelper builds in obj-<GNU type>, and leaves the tree there.
    tree = os.path.join(copy, f"obj-{run(['dpkg-architecture', '-qDEB_HOST_GNU_TYPE']).strip()}")
    objects = [os.path.join(d, n) for d, _, names in os.walk(tree) for n in names if n.endswith(".o")]
    check_hardening(program, objects)


def acceptance(build, work):
    shutil.rmtree(work, ignore_errors=True)
    staged = os.path.join(work, "staging")
    step(f"cmake --install {build} --prefix {staged}")
    run([expected("CCV_CMAKE"), "--install", build, "--prefix", staged])
    check_install(staged)
    check_no_search_path(os.path.join(staged, installed_files()["program"]))
    check_build_tree_search_path(os.path.join(build, "app", PROGRAM))

    step("x86_64-w64-mingw32-windres on the resource script")
    check_resource(os.path.join(build, "packaging", "ccvalidator.rc"), os.path.join(work, "windres"))


# The build.

# The X11 libraries that the windows use beside Qt, by pkg-config module,
# and the Debian package that holds each.
X11_MODULES = {"xcb": "libxcb1-dev", "xcb-ewmh": "libxcb-ewmh-dev"}


def required(source, work):
    """A build without one of them would centre the help window without its
    frame; the configure step stops instead, with one line that names the
    package to install."""
    shutil.rmtree(work, ignore_errors=True)
    search = run(["pkg-config", "--variable", "pc_path", "pkg-config"]).strip().split(":")
    for module, package in X11_MODULES.items():
        step(f"cmake where pkg-config has no module {module}")
        modules = os.path.join(work, module, "pkgconfig")
        os.makedirs(modules)
        # The modules of this machine but the one, in pkg-config's order.
        for directory in filter(os.path.isdir, search):
            for name in os.listdir(directory):
                link = os.path.join(modules, name)
                if name.endswith(".pc") and name != f"{module}.pc" and not os.path.lexists(link):
                    os.symlink(os.path.join(directory, name), link)
        configured = subprocess.run(
            [expected("CCV_CMAKE"), "-S", source, "-B", os.path.join(work, module, "build"), "-DBUILD_TESTING=OFF"],
            env=dict(os.environ, PKG_CONFIG_LIBDIR=modules, PKG_CONFIG_PATH=""), capture_output=True, text=True)
        line = f"The pkg-config module {module} not found: install the Debian package {package}"
        expect(configured.returncode != 0, f"the source configured without the pkg-config module {module}")
        expect(line in [text.strip() for text in configured.stderr.splitlines()],
               f"the configure step did not say in one line: {line}\n{configured.stderr}")
        show(line)


def main(argv):
    commands = {"note": (check_note, 1), "resource": (check_resource, 2), "acceptance": (acceptance, 2),
                "debian": (debian, 3), "required": (required, 2)}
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
