#!/usr/bin/env bash
# The Ansible module against the simulator, with Debian's ansible-core, inside scripts/ns-run:
#   run_playbook_test.sh KM_CONFIG SOURCE_DIR
# Exit status: the playbook's; 77 when ansible-playbook is missing (1 when CI=true).
set -euo pipefail
source "$(dirname "$0")/ansible_env.sh"
export ANSIBLE_PYTHON_INTERPRETER=/usr/bin/python3
ansible-playbook -i localhost, -c local "$source_dir/tests/ansible/km_config_test.yml" \
    -e "km_config=$km_config" -e "settings_file=$source_dir/tests/ansible/room.txt" \
    -e "sim_control=$source_dir/scripts/sim-control" -e "serial_port=$KM_SERIAL_PORT" \
    -e "work_dir=$work"
