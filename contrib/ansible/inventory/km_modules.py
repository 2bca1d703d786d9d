#!/usr/bin/python3
# -*- coding: utf-8 -*-
"""Ansible inventory script: the USR modules that `km-config --discover --json` finds on this
host's LAN, one inventory host each, so that a playbook can target rooms by the modules'
names without typing addresses.

    ansible-inventory -i km_modules.py --list
    ansible-playbook -i km_modules.py -l Room-12 playbook.yml

Each host is named by its module's name (characters other than letters, digits, '.', '_' and
'-' become '-'; a module without a name, or one whose name another module has too, is named
with its MAC), is in the group km_modules (KM_INVENTORY_GROUP), runs its tasks on this host
(ansible_connection: local) and has the host vars km_address, km_mac and km_name. The search
broadcasts to 255.255.255.255, UDP port 1901: run it only on a host whose LAN has the
modules. KM_CONFIG names the program (default km-config). No module answering is an empty
inventory; any other failure of km-config fails the inventory with its message."""

import json
import os
import re
import subprocess
import sys

NO_MODULE = 5


def host_names(modules):
    names = {}
    taken = {}
    for module in modules:
        name = re.sub(r"[^A-Za-z0-9._-]", "-", module.get("name") or "")
        taken[name] = taken.get(name, 0) + 1
        names[module["mac"]] = name
    for module in modules:
        name = names[module["mac"]]
        if not name or taken[name] > 1:
            names[module["mac"]] = ("%s-%s" % (name, module["mac"])) if name else "km-" + module["mac"]
    return names


def inventory():
    program = os.environ.get("KM_CONFIG", "km-config")
    group = os.environ.get("KM_INVENTORY_GROUP", "km_modules")
    run = subprocess.run([program, "--discover", "--json"], capture_output=True, text=True)
    if run.returncode not in (0, NO_MODULE):
        sys.exit("km-config --discover failed (exit %d): %s" % (run.returncode, run.stderr.strip()))
    modules = json.loads(run.stdout or "[]")
    names = host_names(modules)
    hostvars = {}
    for module in modules:
        hostvars[names[module["mac"]]] = {
            "km_address": module["address"],
            "km_mac": module["mac"],
            "km_name": module["name"],
        }
    return {
        group: {"hosts": sorted(hostvars), "vars": {"ansible_connection": "local"}},
        "_meta": {"hostvars": hostvars},
    }


def main(argv):
    if len(argv) == 2 and argv[1] == "--list":
        print(json.dumps(inventory(), indent=2, sort_keys=True))
    elif len(argv) == 3 and argv[1] == "--host":
        print(json.dumps(inventory()["_meta"]["hostvars"].get(argv[2], {})))
    else:
        sys.exit("usage: km_modules.py --list | --host NAME")


if __name__ == "__main__":
    main(sys.argv)
