# The environments that the program must start, work and end in, for the
# headless tests (tests/ui) and the real program on X (tests/display). Each
# entry is a name, then the changes to the environment, in the syntax of
# ENVIRONMENT_MODIFICATION, all separated by "|". The locales that these
# name are the fixture user_locales (tests/check), in CCV_TEST_LOCPATH.
set(CCV_TEST_LOCPATH ${PROJECT_BINARY_DIR}/locales)
set(CCV_HOSTILE_ENVIRONMENTS
    "locale_not_installed|LANG=set:xx_XX.UTF-8|LC_ALL=set:nonsense"
    "locale_malformed|LC_ALL=set:fr FR.UTF-8"
    "numeric_fr_FR|LANG=set:C.UTF-8|LC_NUMERIC=set:fr_FR.UTF-8"
    "all_ps_AF|LC_ALL=set:ps_AF.UTF-8"
    "home_unset|HOME=unset:"
    "home_missing|HOME=set:/nonexistent/home"
    "home_not_writable|HOME=set:/proc"
    "runtime_dir_missing|XDG_RUNTIME_DIR=set:/nonexistent/run")

# ccv_add_hostile_environment_tests(<prefix> <command>... [ENVIRONMENT <VAR=value>...]
#                                   [PROPERTIES <property> <value>...]):
# one test <prefix>.<name> per environment above, each running <command>
# in ENVIRONMENT with the locale variables cleared and the entry's changes
# made on top.
function(ccv_add_hostile_environment_tests prefix)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "ENVIRONMENT;PROPERTIES")
    foreach(entry IN LISTS CCV_HOSTILE_ENVIRONMENTS)
        string(REPLACE "|" ";" changes "${entry}")
        list(POP_FRONT changes name)
        add_test(NAME ${prefix}.${name} COMMAND ${ARG_UNPARSED_ARGUMENTS})
        set_tests_properties(${prefix}.${name} PROPERTIES
            ENVIRONMENT "${ARG_ENVIRONMENT}"
            ENVIRONMENT_MODIFICATION "LC_ALL=unset:;LC_NUMERIC=unset:;LANG=unset:;LOCPATH=set:${CCV_TEST_LOCPATH};${changes}"
            FIXTURES_REQUIRED user_locales
            ${ARG_PROPERTIES})
    endforeach()
endfunction()
