#!/usr/bin/env bash
# Whole-job comparison: lockweave-cli encrypt and decrypt of one large file
# beside the bare cost of copying it durably (dd ... conv=fdatasync) and beside
# the tools a user could pick instead. Every command is followed by a sync of
# its output and timed together with it; the commands run interleaved, round
# after round, so a slow moment of the disk spreads over all of them. Prints
# the median wall time of each, its ratio to dd, and the peak resident memory
# of lockweave-cli.
#
# Usage: bench/perf/compare.sh [--cli PATH] [--baseline-cli PATH] [--rounds N]
#                              [--size-mib N] [--dir DIR] [--only NAME,...] [--keep]
#   --cli      lockweave-cli to measure (default: build/lockweave-cli)
#   --baseline-cli  another lockweave-cli (an older build) measured in the same
#              rounds as baseline-enc and baseline-dec
#   --rounds   interleaved rounds (default 5)
#   --size-mib size of the test file in MiB (default 1024)
#   --dir      scratch directory on the disk under test (default: a new one in /var/tmp)
#   --only     run only these commands (names as in the table, e.g. lockweave-enc,dd)
#   --keep     leave the scratch directory in place
set -euo pipefail
cd "$(dirname "$0")/../.."

cli=build/lockweave-cli
baseline=
rounds=5
size_mib=1024
dir=
only=
keep=0
while (($#)); do
  case "$1" in
    --cli) cli=$2; shift 2 ;;
    --baseline-cli) baseline=$(readlink -f "$2"); shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --size-mib) size_mib=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
cli=$(readlink -f "$cli")
[[ -x $cli ]] || { echo "no lockweave-cli at $cli (build it first)" >&2; exit 1; }

# The peers come from Debian's archive.
need=()
for pair in openssl:openssl gpg:gnupg age:age ccrypt:ccrypt 7z:p7zip-full /usr/bin/time:time; do
  command -v "${pair%%:*}" >/dev/null 2>&1 || need+=("${pair#*:}")
done
if ((${#need[@]})); then
  echo "Installing: ${need[*]}"
  if [[ $(id -u) -ne 0 ]]; then sudo=sudo; else sudo=; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get install -y --no-install-recommends "${need[@]}" >/dev/null ||
    { $sudo apt-get update -q >/dev/null && $sudo apt-get install -y --no-install-recommends "${need[@]}" >/dev/null; }
fi

if [[ -z $dir ]]; then dir=$(mktemp -d /var/tmp/lw-compare.XXXXXX); fi
mkdir -p "$dir"
dir=$(readlink -f "$dir")
export GNUPGHOME=$dir/gnupg
cleanup() {
  gpgconf --homedir "$GNUPGHOME" --kill gpg-agent >/dev/null 2>&1 || true
  if ((keep)); then echo "scratch left in $dir"; else rm -rf "$dir"; fi
}
trap cleanup EXIT

src=$dir/source.bin
out=$dir/out.bin
key=$dir/key.pas
pass=$dir/passphrase.txt
hexkey=000102030405060708090a0b0c0d0e0f
echo "Preparing a ${size_mib} MiB test file in $dir"
head -c "$((size_mib * 1048576))" /dev/urandom >"$src"
"$cli" genkey "$key" --force
echo "correct-horse-battery-staple" >"$pass"
mkdir -m 700 -p "$GNUPGHOME"
age-keygen -o "$dir/age.id" 2>/dev/null
age_recipient=$(age-keygen -y "$dir/age.id")

wanted() { [[ -z $only || ",$only," == *",$1,"* ]]; }
# One container per tool, made once, for the decryption runs that are wanted.
if wanted lockweave-dec; then "$cli" encrypt "$src" "$dir/c.lw" --password-file "$key" --force 2>/dev/null; fi
if [[ -n $baseline ]] && wanted baseline-dec; then
  "$baseline" encrypt "$src" "$dir/c.lwb" --password-file "$key" --force 2>/dev/null
fi
if wanted openssl-dec; then openssl enc -aes-128-ecb -K "$hexkey" -in "$src" -out "$dir/c.ossl"; fi
if wanted gpg-dec; then
  gpg --batch --yes --quiet --pinentry-mode loopback --passphrase-file "$pass" --symmetric \
    --cipher-algo AES128 --compress-algo none -o "$dir/c.gpg" "$src"
fi
if wanted age-dec; then age -r "$age_recipient" -o "$dir/c.age" "$src"; fi
if wanted ccrypt-dec; then ccrypt -e -k "$pass" <"$src" >"$dir/c.cpt"; fi
if wanted 7z-dec; then 7z a -bso0 -bsp0 -p"$(cat "$pass")" -mx0 "$dir/c.7z" "$src" >/dev/null; fi
cat "$dir"/c.* "$src" >/dev/null 2>&1 || true  # every input starts in the page cache
sync

# name|command (OUT is where it writes; each reads from the page cache)
commands=(
  "dd|dd if=$src of=$out bs=25M conv=fdatasync status=none"
  "lockweave-enc|$cli encrypt $src $out --password-file $key --force"
  "lockweave-dec|$cli decrypt $dir/c.lw $out --password-file $key --force"
  "baseline-enc|$baseline encrypt $src $out --password-file $key --force"
  "baseline-dec|$baseline decrypt $dir/c.lwb $out --password-file $key --force"
  "openssl-enc|openssl enc -aes-128-ecb -K $hexkey -in $src -out $out"
  "openssl-dec|openssl enc -d -aes-128-ecb -K $hexkey -in $dir/c.ossl -out $out"
  "gpg-enc|gpg --batch --yes --quiet --pinentry-mode loopback --passphrase-file $pass --symmetric --cipher-algo AES128 --compress-algo none -o $out $src"
  "gpg-dec|gpg --batch --yes --quiet --pinentry-mode loopback --passphrase-file $pass -o $out -d $dir/c.gpg"
  "age-enc|age -r $age_recipient -o $out $src"
  "age-dec|age -d -i $dir/age.id -o $out $dir/c.age"
  "ccrypt-enc|ccrypt -e -k $pass <$src >$out"
  "ccrypt-dec|ccrypt -d -k $pass <$dir/c.cpt >$out"
  "7z-enc|7z a -bso0 -bsp0 -p$(cat "$pass") -mx0 $out.7z $src"
  "7z-dec|7z e -so -p$(cat "$pass") $dir/c.7z >$out"
)
selected=()
for entry in "${commands[@]}"; do
  name=${entry%%|*}
  if [[ $name == baseline-* && -z $baseline ]]; then continue; fi
  if wanted "$name"; then selected+=("$entry"); fi
done

results=$dir/results.tsv
: >"$results"
run_one() {
  local name=$1 command=$2
  rm -f "$out" "$out.7z"
  sync
  local start end rss
  start=$(date +%s.%N)
  /usr/bin/time -f %M -o "$dir/rss" bash -c "$command" >/dev/null 2>"$dir/stderr" ||
    { echo "$name failed:"; cat "$dir/stderr"; exit 1; } >&2
  if [[ -e $out.7z ]]; then sync "$out.7z"; else sync "$out"; fi
  end=$(date +%s.%N)
  rss=$(tail -n 1 "$dir/rss")
  # Once per command, outside the timing: a decryption must give the source back.
  if [[ $name == *-dec && $round == 1 ]] && ! cmp -s "$out" "$src"; then
    echo "$name did not restore the source" >&2
    exit 1
  fi
  printf '%s\t%s\t%s\n' "$name" "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')" "$rss" >>"$results"
}

for ((round = 1; round <= rounds; ++round)); do
  echo "Round $round of $rounds"
  # Rotate the order every round so no command always follows the same one.
  count=${#selected[@]}
  for ((k = 0; k < count; ++k)); do
    entry=${selected[$(((k + round - 1) % count))]}
    run_one "${entry%%|*}" "${entry#*|}"
  done
done
rm -f "$out" "$out.7z"

echo
echo "Medians over $rounds rounds, ${size_mib} MiB, each with a sync of its output:"
sort -k1,1 -k2,2g "$results" | awk -F'\t' -v mib="$size_mib" '
  { times[$1] = times[$1] " " $2; n[$1]++; if ($3 > rss[$1]) rss[$1] = $3 }
  END {
    for (name in n) {
      split(substr(times[name], 2), t, " ")
      m = (n[name] % 2) ? t[(n[name] + 1) / 2] : (t[n[name] / 2] + t[n[name] / 2 + 1]) / 2
      median[name] = m
    }
    base = median["dd"]
    printf "%-15s %10s %10s %10s %12s   %s\n", "command", "median s", "MiB/s", "vs dd", "peak RSS MiB", "all runs, s"
    order = "dd lockweave-enc lockweave-dec baseline-enc baseline-dec openssl-enc openssl-dec gpg-enc gpg-dec age-enc age-dec ccrypt-enc ccrypt-dec 7z-enc 7z-dec"
    k = split(order, names, " ")
    for (i = 1; i <= k; ++i) {
      name = names[i]
      if (!(name in median)) continue
      ratio = base > 0 ? sprintf("%.2fx", median[name] / base) : "-"
      printf "%-15s %10.2f %10.0f %10s %12.1f   %s\n", name, median[name], mib / median[name], ratio, rss[name] / 1024, times[name]
    }
  }'
