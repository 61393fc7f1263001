#!/bin/sh
# page_size.sh DIR FILE...: each file of the page and the total, as served and gzipped.
dir=$1
shift
cd "$dir" || exit 1
total=0
total_gz=0
for f in "$@"; do
    size=$(wc -c <"$f")
    gz=$(gzip -9c "$f" | wc -c)
    printf '  %-18s %8d bytes, %7d gzipped\n' "$f" "$size" "$gz"
    total=$((total + size))
    total_gz=$((total_gz + gz))
done
printf 'page: %d bytes, %d gzipped (%d KiB)\n' "$total" "$total_gz" $((total_gz / 1024))
