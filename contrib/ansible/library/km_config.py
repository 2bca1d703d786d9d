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
  - In check mode the task stops after the check and reports C(changed) as the check found it.
  - The task fails when any device fails (no module, login refused, no answer, entries that
    cannot be sent, or settings that still differ after the apply); the message names each
    failing device.
options:
  network:
    description:
      - The addresses of the devices' USR modules, or C(all) for every module that answers
        the discovery search. Exactly one of I(network) and I(serial) is given.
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
  executable:
    description:
      - The km-config program, a name looked up on the PATH or a path.
    type: str
    default: km-config
requirements:
  - km-config on the managed host
notes:
  - Supports check mode.
  - The network method broadcasts its search to 255.255.255.255 on UDP port 1901.
"""

EXAMPLES = r"""
- name: Every device on the LAN holds the room file
  km_config:
    network: all
    username: admin
    password: "{{ km_module_password }}"
    settings_file: /etc/km/room-12.txt

- name: Two devices by their modules' addresses
  km_config:
    network: [192.168.1.20, 192.168.1.21]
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
      applied, the entry of the apply, otherwise that of the check.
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
exit_code:
  description: The exit code of the last km-config run.
  returned: when km-config ran
  type: int
"""

import json
import os

from ansible.module_utils.basic import AnsibleModule

# km-config's exit codes: every device agrees, and some device differs from the file.
AGREES = 0
DIFFERS = 6


def device_name(device):
    """How a device is named in messages: its address or port, and its name when known."""
    where = device.get("address") or device.get("port") or "?"
    name = device.get("name")
    return "%s (%s)" % (where, name) if name else where


def link_arguments(params):
    if params["serial"]:
        return ["--serial", params["serial"]], None
    arguments = ["--network", ",".join(params["network"]), "--username", params["username"],
                 "--password", "-"]
    return arguments, params["password"]


def run_km_config(module, executable, link, password, mode, settings_file):
    """Runs one km-config step; returns its exit code and parsed document, or fails."""
    command = [executable] + link + [mode, settings_file, "--json"]
    rc, out, err = module.run_command(command, data=password, binary_data=False)
    try:
        document = json.loads(out)
        devices = document["devices"]
        if not isinstance(devices, list):
            raise TypeError("devices is not a list")
    except (ValueError, KeyError, TypeError) as error:
        module.fail_json(msg="km-config %s gave no usable JSON (exit %d): %s" % (mode, rc, error),
                         rc=rc, stdout=out, stderr=err)
    return rc, document, err


def failing(devices, allowed):
    return [d for d in devices if d.get("exit_code") not in allowed]


def main():
    module = AnsibleModule(
        argument_spec=dict(
            network=dict(type="list", elements="str"),
            serial=dict(type="str"),
            username=dict(type="str"),
            password=dict(type="str", no_log=True),
            settings_file=dict(type="path", required=True),
            executable=dict(type="str", default="km-config"),
        ),
        mutually_exclusive=[("network", "serial")],
        required_one_of=[("network", "serial")],
        required_by={"network": ("username", "password")},
        supports_check_mode=True,
    )
    params = module.params
    if params["network"] is not None:
        params["network"] = [a.strip() for a in params["network"] if a.strip()]
        if not params["network"]:
            module.fail_json(msg="network names no address")
        if "all" in params["network"] and len(params["network"]) > 1:
            module.fail_json(msg="network is either all or a list of addresses")

    executable = params["executable"]
    if os.sep not in executable:
        executable = module.get_bin_path(executable, required=True)
    settings_file = params["settings_file"]
    if not os.path.isfile(settings_file):
        module.fail_json(msg="settings_file %s does not exist" % settings_file)

    link, password = link_arguments(params)
    rc, checked, err = run_km_config(module, executable, link, password, "--check",
                                     settings_file)
    devices = checked["devices"]
    broken = failing(devices, (AGREES, DIFFERS))
    if broken or not devices:
        module.fail_json(
            msg="km-config --check failed for %s" % (
                ", ".join("%s: %s" % (device_name(d), d.get("outcome", "failed")) for d in broken)
                or "every device (no device was read)"),
            devices=devices, exit_code=rc, stderr=err)

    differing = [d for d in devices if d.get("exit_code") == DIFFERS]
    if not differing or module.check_mode:
        module.exit_json(changed=bool(differing), devices=devices, exit_code=rc)

    # Only the devices that differ get the file; the others have received nothing but queries.
    if params["network"] is not None:
        link, password = link_arguments(dict(params, network=[d["address"] for d in differing]))
    rc, applied, err = run_km_config(module, executable, link, password, "--apply",
                                     settings_file)
    by_key = {d.get("address") or d.get("port"): d for d in applied["devices"]}
    result = [by_key.get(d.get("address") or d.get("port"), d) for d in devices]
    broken = failing(applied["devices"], (AGREES,))
    if broken or len(applied["devices"]) != len(differing):
        module.fail_json(
            msg="km-config --apply failed for %s" % (
                ", ".join("%s: %s" % (device_name(d), d.get("outcome", "failed")) for d in broken)
                or "devices it did not report"),
            changed=True, devices=result, exit_code=rc, stderr=err)
    module.exit_json(changed=True, devices=result, exit_code=rc)


if __name__ == "__main__":
    main()
