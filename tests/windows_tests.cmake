# The Windows tests, run under Wine by CTest's cross-compiling emulator (scripts/wine-run):
# everything that needs no serial reception, which Wine 8 does not deliver to QSerialPort
# (see README, Windows). Those that use the network run inside scripts/ns-run.

# Pure: the value, the texts, the module protocol's frames, the forms.
km_add_session_test(tst_device_settings SOURCES tst_device_settings.cpp)
km_add_session_test(tst_module_protocol SOURCES tst_module_protocol.cpp)
km_add_session_test(tst_step_bound SOURCES tst_step_bound.cpp LABELS cli)
target_link_libraries(tst_step_bound PRIVATE km_cli)
km_add_session_test(tst_mouse_settings SOURCES tst_mouse_settings.cpp)
km_add_session_test(tst_config_appliers SOURCES tst_config_appliers.cpp)
km_add_session_test(tst_usr_frames SOURCES tst_usr_frames.cpp)
km_add_session_test(tst_topology_text SOURCES tst_topology_text.cpp)
km_add_session_test(tst_reply_text SOURCES tst_reply_text.cpp)
# The forms' labels and tab order; whether their texts fit depends on the fonts, and Wine has
# none of those Windows has.
km_add_test(tst_usr_forms SOURCES tst_usr_forms.cpp
    ARGS labels_name_their_controls tab_order_follows_layout)
km_add_session_test(tst_usr_interfaces SOURCES tst_usr_interfaces.cpp)

# The module protocol over Wine's UDP against the simulated modules.
km_add_test(tst_usr_protocol SOURCES tst_usr_protocol.cpp ISOLATED SIM_ARGS
    --usr ip=10.99.0.20,mac=d8:b0:4c:00:00:01,name=USR-A,user=admin,pass=s3cr3t,mode=static,mask=255.255.255.0,gw=10.99.0.1,hang=200
    --usr ip=10.99.0.21,mac=d8:b0:4c:00:00:02,name_hex=4142430044454600000000000000005a,user=root,pass=toor,mode=dhcp,mask=255.255.0.0,gw=10.99.0.2,hang=200)

# A change of a module's settings (write, restart, found again, confirmed) below any window.
km_add_session_test(tst_module_change SOURCES tst_module_change.cpp ISOLATED SIM_ARGS
    ${KM_MODULE_CHANGE_MODULES})

# The program: km-config.exe's command line through the module (save with CR LF, check,
# apply), and the window through the network wizard to the device, a setting changed there.
km_add_test(tst_network_program SOURCES tst_network_program.cpp ISOLATED SIM_ARGS
    ${KM_NETWORK_PROGRAM_MODULE})
km_add_test(tst_wizard SOURCES tst_wizard.cpp ISOLATED SIM_ARGS ${KM_WIZARD_MODULES}
    ARGS network_setup_reaches_the_device static_ip_change_then_connect_uses_the_new_address
         mode_clicked_without_apply_is_not_written_by_admin_settings
         mode_switched_by_apply_ip_is_kept_by_admin_settings)
set_tests_properties(tst_network_program PROPERTIES LABELS cli)

# The package that scripts/windows-package writes to package/: the zip and the installer as a
# user meets them, the installed program against the module (its command line, and its window
# driven by keys through the network wizard), the uninstaller.
set(package_sim_args)
foreach(arg IN LISTS KM_NETWORK_PROGRAM_MODULE)
    list(APPEND package_sim_args --sim-arg ${arg})
endforeach()
add_test(NAME windows_package
    COMMAND ${KM_NS_RUN} --sim ${km_sim} --list-ports ${km_list_ports} ${package_sim_args}
            -- ${CMAKE_CURRENT_SOURCE_DIR}/windows/check_package.sh ${PROJECT_BINARY_DIR}/package
               ${PROJECT_BINARY_DIR}/wine ${PROJECT_BINARY_DIR}/windows_package-failure.png)
set_tests_properties(windows_package PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
    LABELS checks)

# The program with the screenshot probe of scripts/screenshot linked in, since Windows cannot
# preload it: scripts/windows-screenshot runs it (not a test).
qt_add_executable(km-config-shots WIN32 ${PROJECT_SOURCE_DIR}/app/main.cpp bench/gui_probe.cpp)
target_link_libraries(km-config-shots PRIVATE km_gui km_cli)
target_compile_definitions(km-config-shots PRIVATE KM_VERSION="${PROJECT_VERSION}")
set_target_properties(km-config-shots PROPERTIES AUTOUIC OFF)
