#!/usr/bin/env bash
# The two keys the game shares with the event server, made at random: no key is built into
# either program, and without them the server does not start and the game sends no try and no
# analytics event (docs/event-server.md, docs/online-settings.md).
#   tools/event-keys.sh make DIR        # DIR/keys.json for qor-eventd --settings, and
#                                       # DIR/online_settings.lua, the same keys for the game;
#                                       # made once (kept while DIR/keys.json holds both keys)
#   tools/event-keys.sh give DIR USER   # the keys of DIR into the game's user folder USER:
#                                       # USER/online_settings.lua, its other lines kept
# The files are the owner's only (mode 600); the keys are never printed.
set -euo pipefail

usage() {
    echo "usage: tools/event-keys.sh make DIR | give DIR USER_FOLDER" >&2
    exit 2
}

# The keys of DIR/keys.json into $body and $analytics; 1 when the file does not hold both.
read_keys() {
    local file="$1/keys.json"
    [[ -f "$file" ]] || return 1
    body="$(sed -n 's/.*"event_body_key": *"\([A-Za-z0-9]\{15\}\)".*/\1/p' "$file")"
    analytics="$(sed -n 's/.*"analytics_key": *"\([0-9a-f]\{32\}\)".*/\1/p' "$file")"
    [[ ${#body} -eq 15 && ${#analytics} -eq 32 ]]
}

begin_mark="-- event server keys (tools/event-keys.sh): begin"
end_mark="-- event server keys (tools/event-keys.sh): end"

# The file's lines without the block of keys these tools wrote (lines compared whole).
without_block() {
    awk -v b="$begin_mark" -v e="$end_mark" '$0 == b { skip = 1 } !skip { print } $0 == e { skip = 0 }' "$1"
}

make_keys() {
    local dir="$1"
    mkdir -p "$dir"
    if ! read_keys "$dir"; then
        body=""
        while ((${#body} < 15)); do body+="$(openssl rand -base64 48 | tr -dc 'A-Za-z0-9')"; done
        body="${body:0:15}"
        analytics="$(openssl rand -hex 16)"
        (umask 077 && printf '{"event_body_key": "%s", "analytics_key": "%s"}\n' "$body" "$analytics" \
            >"$dir/keys.json.new")
        mv -f "$dir/keys.json.new" "$dir/keys.json"
    fi
    chmod 600 "$dir/keys.json"
    (umask 077 && printf '%s\nEventBodyKey = "%s"\nAnalyticsKey = "%s"\n%s\n' "$begin_mark" "$body" "$analytics" \
        "$end_mark" >"$dir/online_settings.lua.new")
    mv -f "$dir/online_settings.lua.new" "$dir/online_settings.lua"
}

give_keys() {
    local dir="$1" user="$2" file
    read_keys "$dir" || { echo "event-keys: no keys in $dir/keys.json (tools/event-keys.sh make $dir)" >&2; exit 1; }
    mkdir -p "$user"
    file="$user/online_settings.lua"
    if [[ -f "$file" ]] &&
        without_block "$file" | grep -q '^[[:space:]]*\(EventBodyKey\|AnalyticsKey\)[[:space:]]*='; then
        echo "event-keys: $file sets its own keys; left as it is" >&2
        return 0
    fi
    # the block of an earlier run is replaced, the user's own lines stay
    (
        umask 077
        { [[ -f "$file" ]] && without_block "$file"
          printf '%s\nEventBodyKey = "%s"\nAnalyticsKey = "%s"\n%s\n' "$begin_mark" "$body" "$analytics" "$end_mark"
        } >"$file.new"
    )
    chmod 600 "$file.new"
    mv -f "$file.new" "$file"
}

(($# >= 2)) || usage
case "$1" in
make) (($# == 2)) || usage; make_keys "$2" ;;
give) (($# == 3)) || usage; give_keys "$2" "$3" ;;
*) usage ;;
esac
