# Sourced by the Ansible tests (run_*_test.sh KM_CONFIG SOURCE_DIR) before anything else: takes
# their two arguments into km_config and source_dir, skips (77, or 1 when CI=true) where
# ansible-playbook is missing, refuses to run outside scripts/ns-run, and gives ansible-core a
# private home in $work, removed at exit, with the project's module on its library path.
script=$(basename "$0")
km_config=${1:?usage: $script KM_CONFIG SOURCE_DIR}
source_dir=${2:?usage: $script KM_CONFIG SOURCE_DIR}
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
export ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0
export QT_QPA_PLATFORM=offscreen
cd "$work"
