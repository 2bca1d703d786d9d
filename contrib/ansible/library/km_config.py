#!/usr/bin/python3
# -*- coding: utf-8 -*-
# Applies a km-config settings file to Pylora KM devices, on a serial port or through their
# USR modules, only when a device differs from it.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: km_config
short_description: Apply a settings file to Pylora keyboard/mouse sharing devices
description:
  - Reads each device with C(km-config --check --json) and compares it with the settings file.
    When every device agrees, nothing is sent and the task reports no change.
  - Otherwise the file is applied with C(km-config --apply --json) to the devices that differ
    (on the network; on a serial port, to its one device), and the task reports a change.
  - The check says in advance how the apply would end, so check mode fails, warns and reports
    C(changed) exactly as the real run would, and sends nothing but the queries.
  - The task fails when a device fails (no module, login refused, no answer, a file that
    cannot be sent whole, or settings that still differ after the apply) beyond
    I(allow_failures); the message names each failing device. While the failures exceed
    I(allow_failures) nothing is applied to any device.
author:
  - The km-config developers
options:
  network:
    description:
      - The addresses of the devices' USR modules, or C(all) for every module that answers
        the discovery search. Exactly one of I(network) and I(serial) is given.
      - For one inventory host per room, the room's one module address.
    type: list
    elements: str
  serial:
    description:
      - The serial port the device is on, a name such as C(ttyS0) or a path.
    type: str
  username:
    description:
      - The modules' username; required with I(network).
    type: str
  password:
    description:
      - The modules' password; required with I(network). It is passed to km-config on its
        standard input, never on its command line.
    type: str
  settings_file:
    description:
      - Path of the settings file on the managed host.
    type: path
    required: true
  expect:
    description:
      - With I(network=all), the modules that must answer the search, as a count or as a
        list of addresses and MACs. Each one that does not answer is a failing device, named
        in C(msg) and in C(devices); fewer than a count is a failure too.
    type: raw
  allow_failures:
    description:
      - How many failing devices the task tolerates, as a count or as a percentage of the
        devices (C(10%)), like a play's C(max_fail_percentage). Within it the file is applied
        to the devices that checked fine, each failing one is a warning, and the task does
        not fail. Beyond it, or with the default C(0), a failing device fails the task and
        nothing is applied.
    type: raw
    default: 0
  parallel:
    description:
      - At most this many devices are worked at once (C(km-config --parallel)).
    type: int
  executable:
    description:
      - The km-config program, a name looked up on the PATH or a path.
    type: str
    default: km-config
attributes:
  check_mode:
    support: full
    description: Runs only the check, which sends nothing but the queries; fails and warns as
      the real run would.
  diff_mode:
    support: full
    description: Returns each differing device's entries as the device holds them (before)
      and as the file has them (after).
  platform:
    platforms: posix
requirements:
  - km-config on the managed host
notes:
  - The network method broadcasts its search to 255.255.255.255 on UDP port 1901, and the
    modules answer at UDP port 4242 of the host. Any number of km-config runs on one host
    share that port, so forks of one host per room may run at once.
"""

EXAMPLES = r"""
- name: Every device on the LAN holds the room file, and all forty answer
  km_config:
    network: all
    expect: 40
    username: admin
    password: "{{ km_module_password }}"
    settings_file: /etc/km/room-12.txt

- name: One host per room (connection local), the room's module
  km_config:
    network: ["{{ km_address }}"]
    username: "{{ km_username }}"
    password: "{{ km_password }}"
    settings_file: "{{ km_settings_file }}"

- name: Go on with the healthy devices when at most one in ten fails
  km_config:
    network: all
    allow_failures: 10%
    username: admin
    password: "{{ km_module_password }}"
    settings_file: /etc/km/room-12.txt

- name: The device on the first serial port
  km_config:
    serial: ttyS0
    settings_file: /etc/km/room-12.txt
"""

RETURN = r"""
devices:
  description:
    - One entry per device, as km-config's --json output gives it; for devices that were
      applied, the entry of the apply, otherwise that of the check. An expected module that
      did not answer is an entry too, with outcome C(no module answers).
  returned: when km-config ran
  type: list
  elements: dict
  sample:
    - address: 192.168.1.20
      name: Room-12
      mac: d8b04c000031
      outcome: applied
      exit_code: 0
      differences: []
      skipped: []
      not_recognised: []
failed_devices:
  description: How each failing device is named in C(msg), with its outcome.
  returned: when km-config ran
  type: list
  elements: str
rc:
  description:
    - The exit code of the last km-config run (C(--check), or C(--apply) when it ran), 6 when
      the check found a device that differs, also in a task that did not fail.
  returned: when km-config ran
  type: int
exit_code:
  description: The same as C(rc).
  returned: when km-config ran
  type: int
msg:
  description: What happened; on a failure, why, with km-config's own message.
  returned: always
  type: str
diff:
  description: In diff mode, one entry per differing device with its entries before and after.
  returned: in diff mode, when a device differs
  type: list
  elements: dict
"""

import json
import os
import re

from ansible.module_utils.basic import AnsibleModule

# km-config's exit codes.
AGREES = 0
INCOMPLETE = 3
DIFFERS = 6


def device_key(device):
    return device.get("address") or device.get("port") or device.get("mac") or "?"


def device_name(device):
    """How a device is named in messages: its address, port or MAC, and its name when known."""
    where = device_key(device)
    name = device.get("name")
    return "%s (%s)" % (where, name) if name else where


def described(device, err=""):
    """A failing device, its outcome, and km-config's last line about it."""
    text = "%s: %s" % (device_name(device), device.get("outcome", "failed"))
    if device.get("skipped"):
        text += " (%s)" % ", ".join(device["skipped"])
    elif device.get("not_recognised"):
        text += " (%s)" % "; ".join(device["not_recognised"])
    named = re.compile(r"(?<![\w.])%s(?![\w])" % re.escape(device_key(device)))
    said = [line.strip() for line in (err or "").splitlines()
            if named.search(line) and not line.strip().endswith(device.get("outcome", ""))]
    if said:
        text += " [%s]" % said[-1]
    return text


def km_message(err):
    """km-config's own words: its last lines on standard error."""
    lines = [line for line in (err or "").splitlines() if line.strip()]
    return " ".join(lines[-3:])


def link_arguments(params, addresses=None):
    if params["serial"]:
        return ["--serial", params["serial"]], None
    network = addresses if addresses is not None else params["network"]
    arguments = ["--network", ",".join(network), "--username", params["username"],
                 "--password", "-"]
    return arguments, params["password"]


def run_km_config(module, executable, link, password, mode, settings_file, extra, result):
    """Runs one km-config step; returns its exit code and parsed document, or fails."""
    command = [executable] + link + [mode, settings_file, "--json"] + extra
    rc, out, err = module.run_command(command, data=password, binary_data=False)
    result["rc"] = result["exit_code"] = rc
    try:
        document = json.loads(out)
        devices = document["devices"]
        if not isinstance(devices, list):
            raise TypeError("devices is not a list")
    except (ValueError, KeyError, TypeError) as error:
        reason = km_message(err) or str(error)
        module.fail_json(msg="km-config %s failed (exit %d): %s" % (mode, rc, reason),
                         stdout=out, stderr=err, **result)
    return rc, document, err


def tolerated(allow_failures, failures, total):
    """Whether this many failing devices of total are within allow_failures."""
    text = str(allow_failures).strip()
    if text.endswith("%"):
        percent = float(text[:-1])
        return total > 0 and failures * 100.0 <= percent * total
    return failures <= int(text)


def diff_of(devices, settings_file):
    entries = []
    for device in devices:
        differences = device.get("differences") or []
        if not differences:
            continue
        entries.append({
            "before_header": "%s, as the device holds it" % device_name(device),
            "after_header": "%s, as %s has it" % (device_name(device), settings_file),
            "before": "".join("%s: %s\n" % (d["entry"], d["device"]) for d in differences),
            "after": "".join("%s: %s\n" % (d["entry"], d["file"]) for d in differences),
        })
    return entries


def succeed(module, result):
    # rc is km-config's exit code: 6 when a check found differences, 5 for a tolerated module
    # that did not answer. Ansible takes a non-zero rc for a failure unless told otherwise.
    module.exit_json(failed=False, **result)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            network=dict(type="list", elements="str"),
            serial=dict(type="str"),
            username=dict(type="str"),
            password=dict(type="str", no_log=True),
            settings_file=dict(type="path", required=True),
            expect=dict(type="raw"),
            allow_failures=dict(type="raw", default=0),
            parallel=dict(type="int"),
            executable=dict(type="str", default="km-config"),
        ),
        mutually_exclusive=[("network", "serial")],
        required_one_of=[("network", "serial")],
        required_by={"network": ("username", "password")},
        supports_check_mode=True,
    )
    params = module.params
    result = dict(changed=False)
    if params["network"] is not None:
        params["network"] = [a.strip() for a in params["network"] if a and a.strip()]
        if not params["network"]:
            module.fail_json(msg="network names no address", **result)
        if "all" in params["network"] and len(params["network"]) > 1:
            module.fail_json(msg="network is either all or a list of addresses", **result)
    every_module = params["network"] == ["all"]
    if params["expect"] is not None and not every_module:
        module.fail_json(msg="expect goes with network: all", **result)
    if not re.match(r"^\s*\d+(\.\d+)?\s*%?\s*$", str(params["allow_failures"])):
        module.fail_json(msg="allow_failures is a count or a percentage such as 10%%, not %s"
                         % params["allow_failures"], **result)

    executable = params["executable"]
    if os.sep not in executable:
        found = module.get_bin_path(executable)
        if not found:
            module.fail_json(msg="executable %s is not on the PATH" % executable, **result)
        executable = found
    if not (os.path.isfile(executable) and os.access(executable, os.X_OK)):
        module.fail_json(msg="executable %s is not a program" % executable, **result)
    settings_file = params["settings_file"]
    if not os.path.isfile(settings_file):
        module.fail_json(msg="settings_file %s does not exist" % settings_file, **result)

    extra = []
    if params["expect"] is not None:
        expect = params["expect"]
        if isinstance(expect, (list, tuple)):
            expect = ",".join(str(e).strip() for e in expect)
        extra += ["--expect", str(expect)]
    if params["parallel"]:
        extra += ["--parallel", str(params["parallel"])]

    link, password = link_arguments(params)
    rc, checked, err = run_km_config(module, executable, link, password, "--check",
                                     settings_file, extra, result)
    devices = checked["devices"]
    result["devices"] = devices
    if module._diff:
        result["diff"] = diff_of(devices, settings_file)

    # What the apply would make of each device: a device not reached, and a file that
    # cannot be sent whole, fail it; so they fail the check, in check mode too.
    failing = [described(d, err) for d in devices if d.get("exit_code") not in (AGREES, DIFFERS)]
    total = len(devices)
    if "expected" in checked and isinstance(checked.get("expected"), int):
        short = checked["expected"] - checked.get("answered", 0) - len(checked.get("missing", []))
        if short > 0:
            failing.append("%d of the %d expected modules did not answer the search"
                           % (short, checked["expected"]))
            total = max(total, checked["expected"])
    if not devices and not failing:
        failing.append("no device was read")
    result["failed_devices"] = failing
    allowed = tolerated(params["allow_failures"], len(failing), total)
    if failing and not allowed:
        module.fail_json(msg="km-config --check failed for %s; nothing was applied"
                         % ", ".join(failing), **result)
    for text in failing:
        module.warn("tolerated failure: %s" % text)

    differing = [d for d in devices if d.get("exit_code") == DIFFERS]
    if not differing or module.check_mode:
        result["changed"] = bool(differing)
        result["msg"] = "%d of %d devices differ%s" % (
            len(differing), len(devices), " (check mode: nothing sent)" if module.check_mode else "")
        succeed(module, result)

    # Only the devices that differ get the file; the others have received nothing but queries.
    addresses = [d["address"] for d in differing] if params["network"] is not None else None
    link, password = link_arguments(params, addresses)
    # Tolerating failures, the apply goes on past the devices that fail in it.
    apply_extra = [] if re.match(r"^\s*0+(\.0*)?\s*%?\s*$", str(params["allow_failures"])) else [
        "--keep-going"]
    if params["parallel"]:
        apply_extra += ["--parallel", str(params["parallel"])]
    rc, applied, err = run_km_config(module, executable, link, password, "--apply",
                                     settings_file, apply_extra, result)
    by_key = dict((device_key(d), d) for d in applied["devices"])
    result["devices"] = [by_key.get(device_key(d), d) for d in devices]
    result["changed"] = any(d.get("exit_code") == AGREES for d in applied["devices"])
    broken = [described(d, err) for d in applied["devices"] if d.get("exit_code") != AGREES]
    if len(applied["devices"]) != len(differing):
        broken.append("devices the apply did not report")
    failing += broken
    result["failed_devices"] = failing
    if broken and not tolerated(params["allow_failures"], len(failing), total):
        module.fail_json(msg="km-config --apply failed for %s" % ", ".join(broken), **result)
    for text in broken:
        module.warn("tolerated failure: %s" % text)
    result["msg"] = "%d of %d devices applied" % (
        sum(1 for d in applied["devices"] if d.get("exit_code") == AGREES), len(devices))
    succeed(module, result)


if __name__ == "__main__":
    main()
