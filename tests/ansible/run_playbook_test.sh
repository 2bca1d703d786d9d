#!/usr/bin/env bash
# The Ansible module against the simulator, with Debian's ansible-core, inside scripts/ns-run:
#   run_playbook_test.sh KM_CONFIG SOURCE_DIR
# Exit status: the playbook's; 77 when ansible-playbook is missing (1 when CI=true).
set -euo pipefail
km_config=${1:?usage: run_playbook_test.sh KM_CONFIG SOURCE_DIR}
source_dir=${2:?usage: run_playbook_test.sh KM_CONFIG SOURCE_DIR}
skip_code=77
[[ ${CI:-} == true ]] && skip_code=1

if ! command -v ansible-playbook >/dev/null; then
    echo "ansible-playbook is not installed (Debian package ansible-core; scripts/install-deps" \
        "installs it); skipping" >&2
    exit "$skip_code"
fi
# The module searches the network: only ever inside the test namespace.
[[ ${KM_ISOLATED:-} == 1 && -n ${KM_SIM_CONTROL:-} ]] || {
    echo "not inside scripts/ns-run: refusing to run" >&2
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8 PYTHONDONTWRITEBYTECODE=1 # ansible-core refuses any other encoding
export ANSIBLE_HOME=$work/ansible ANSIBLE_LOCAL_TEMP=$work/tmp ANSIBLE_REMOTE_TEMP=$work/tmp
export ANSIBLE_LIBRARY=$source_dir/contrib/ansible/library ANSIBLE_CONFIG=$work/none.cfg
export ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_PYTHON_INTERPRETER=/usr/bin/python3
export QT_QPA_PLATFORM=offscreen
cd "$work"
exec ansible-playbook -i localhost, -c local "$source_dir/tests/ansible/km_config_test.yml" \
    -e "km_config=$km_config" -e "settings_file=$source_dir/tests/ansible/room.txt" \
    -e "sim_control=$source_dir/scripts/sim-control" -e "serial_port=$KM_SERIAL_PORT" \
    -e "work_dir=$work"
