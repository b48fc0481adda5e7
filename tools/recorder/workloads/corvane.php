<?php
// Web page generation workload: builds the pages of a small shop web site from
// generated data with a string template engine, and writes them to a folder.
//
//   php corvane.php OUT_DIR PAGES
//
// Pages: the home page, category listings with pagination, product pages, news
// articles, search result pages and a site map. Fixed seed: the same arguments
// always give the same pages.

mt_srand(310577, MT_RAND_MT19937);

const WORDS = ['alpine', 'brass', 'cedar', 'delta', 'ember', 'fjord', 'granite', 'harbor',
    'ivory', 'juniper', 'kelp', 'lumen', 'maple', 'nimbus', 'onyx', 'pebble', 'quartz',
    'raven', 'slate', 'tundra', 'umber', 'velvet', 'willow', 'xenon', 'yarrow', 'zephyr'];
const CATEGORIES = ['Garden tools', 'Kitchen', 'Lighting', 'Outdoor living', 'Storage',
    'Textiles', 'Workshop', 'Bath', 'Office', 'Kids'];

function words(int $n): string
{
    $out = [];
    for ($i = 0; $i < $n; $i++) {
        $out[] = WORDS[mt_rand(0, count(WORDS) - 1)];
    }
    return implode(' ', $out);
}

function sentence(): string
{
    return ucfirst(words(mt_rand(6, 16))) . '.';
}

function make_catalogue(int $products): array
{
    $catalogue = [];
    for ($i = 1; $i <= $products; $i++) {
        $name = ucwords(words(mt_rand(2, 3)));
        $catalogue[$i] = [
            'id' => $i,
            'sku' => sprintf('%s-%05d', strtoupper(substr(md5((string)$i), 0, 3)), $i),
            'name' => $name,
            'slug' => strtolower(str_replace(' ', '-', $name)) . '-' . $i,
            'category' => CATEGORIES[mt_rand(0, count(CATEGORIES) - 1)],
            'price' => mt_rand(199, 99999) / 100,
            'stock' => mt_rand(0, 250),
            'rating' => mt_rand(10, 50) / 10,
            'text' => implode(' ', array_map(fn($k) => sentence(), range(1, mt_rand(3, 9)))),
            'tags' => array_values(array_unique(explode(' ', words(mt_rand(2, 6))))),
        ];
        $p = &$catalogue[$i];
        $p['haystack'] = strtolower($p['name'] . ' ' . $p['text'] . ' ' . implode(' ', $p['tags']));
        unset($p);
    }
    return $catalogue;
}

function make_news(int $count): array
{
    $news = [];
    for ($i = 1; $i <= $count; $i++) {
        $paragraphs = [];
        for ($p = 0; $p < mt_rand(3, 7); $p++) {
            $paragraphs[] = implode(' ', array_map(fn($k) => sentence(), range(1, mt_rand(2, 6))));
        }
        $news[$i] = ['id' => $i, 'title' => ucfirst(words(mt_rand(4, 8))),
            'date' => sprintf('2024-%02d-%02d', mt_rand(1, 12), mt_rand(1, 28)),
            'author' => ucwords(words(2)), 'paragraphs' => $paragraphs];
    }
    return $news;
}

// {{name}} inserts an escaped value, {{{name}}} a raw one, {{#list}}..{{/list}}
// repeats its body for each item of a list.
function render(string $template, array $vars): string
{
    $template = preg_replace_callback('/\{\{#(\w+)\}\}(.*?)\{\{\/\1\}\}/s',
        function ($m) use ($vars) {
            $out = '';
            foreach ($vars[$m[1]] ?? [] as $item) {
                $out .= render($m[2], is_array($item) ? $item + $vars : ['.' => $item] + $vars);
            }
            return $out;
        }, $template);
    $template = preg_replace_callback('/\{\{\{([\w.]+)\}\}\}/', fn($m) => (string)($vars[$m[1]] ?? ''),
        $template);
    return preg_replace_callback('/\{\{([\w.]+)\}\}/',
        fn($m) => htmlspecialchars((string)($vars[$m[1]] ?? ''), ENT_QUOTES | ENT_HTML5), $template);
}

const LAYOUT = <<<'HTML'
<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>{{title}} | Corvane Home</title>
<meta name="description" content="{{description}}"><link rel="stylesheet" href="/css/site.css"></head>
<body><header><a class="logo" href="/">Corvane Home</a><nav><ul>
{{#menu}}<li class="{{class}}"><a href="{{href}}">{{label}}</a></li>{{/menu}}
</ul></nav><form action="/search"><input name="q" value="{{query}}"></form></header>
<main>{{{content}}}</main>
<footer><p>{{footer}}</p><p>Page {{page_number}} of {{page_total}}, built {{built}}</p></footer>
</body></html>
HTML;

const PRODUCT_CARD = <<<'HTML'
<article class="card"><a href="/p/{{slug}}.html"><h3>{{name}}</h3></a>
<p class="sku">{{sku}}</p><p class="price">{{price_text}}</p><p class="stock">{{stock_text}}</p>
<p class="tags">{{#tags}}<span>{{.}}</span> {{/tags}}</p></article>
HTML;

function price_text(float $p): string
{
    return 'EUR ' . number_format($p, 2, ',', '.');
}

function stock_text(int $s): string
{
    return $s === 0 ? 'sold out' : ($s < 10 ? "only $s left" : 'in stock');
}

function card(array $p): string
{
    return render(PRODUCT_CARD, $p + ['price_text' => price_text($p['price']),
        'stock_text' => stock_text($p['stock'])]);
}

function menu(string $active): array
{
    $menu = [['href' => '/', 'label' => 'Home', 'class' => $active === 'Home' ? 'active' : '']];
    foreach (CATEGORIES as $c) {
        $menu[] = ['href' => '/c/' . strtolower(str_replace(' ', '-', $c)) . '.html', 'label' => $c,
            'class' => $active === $c ? 'active' : ''];
    }
    $menu[] = ['href' => '/news.html', 'label' => 'News', 'class' => $active === 'News' ? 'active' : ''];
    return $menu;
}

class Site
{
    private array $pages = [];
    private int $bytes = 0;

    public function __construct(private string $out, private int $limit)
    {
    }

    public function full(): bool
    {
        return count($this->pages) >= $this->limit;
    }

    public function page(string $path, string $title, string $active, string $content,
                         string $query = ''): void
    {
        if ($this->full()) {
            return;
        }
        $html = render(LAYOUT, ['title' => $title, 'menu' => menu($active), 'content' => $content,
            'description' => substr(strip_tags($content), 0, 150), 'query' => $query,
            'footer' => 'Corvane Home - ' . wordwrap(sentence(), 40, ' ', true),
            'page_number' => count($this->pages) + 1, 'page_total' => $this->limit,
            'built' => '2024-06-01']);
        $html = str_replace(["\r\n", "\t"], ["\n", '  '], $html);
        $file = $this->out . '/' . ltrim($path, '/');
        if (!is_dir(dirname($file))) {
            mkdir(dirname($file), 0755, true);
        }
        file_put_contents($file, $html);
        $this->pages[$path] = ['title' => $title, 'etag' => md5($html), 'size' => strlen($html)];
        $this->bytes += strlen($html);
    }

    public function pages(): array
    {
        return $this->pages;
    }

    public function bytes(): int
    {
        return $this->bytes;
    }
}

function category_pages(Site $site, array $catalogue): void
{
    foreach (CATEGORIES as $c) {
        $items = array_values(array_filter($catalogue, fn($p) => $p['category'] === $c));
        usort($items, fn($a, $b) => [$b['rating'], $a['name']] <=> [$a['rating'], $b['name']]);
        $chunks = array_chunk($items, 24);
        foreach ($chunks as $n => $chunk) {
            $html = '<h1>' . htmlspecialchars($c) . '</h1><div class="grid">';
            foreach ($chunk as $p) {
                $html .= card($p);
            }
            $html .= '</div><nav class="pages">';
            for ($k = 0; $k < count($chunks); $k++) {
                $html .= $k === $n ? '<b>' . ($k + 1) . '</b> ' :
                    sprintf('<a href="/c/%s-%d.html">%d</a> ', strtolower(str_replace(' ', '-', $c)),
                        $k + 1, $k + 1);
            }
            $site->page(sprintf('/c/%s-%d.html', strtolower(str_replace(' ', '-', $c)), $n + 1),
                "$c, page " . ($n + 1), $c, $html . '</nav>');
        }
    }
}

function product_page(Site $site, array $p, array $catalogue): void
{
    $related = array_slice(array_filter($catalogue, fn($q) => $q['category'] === $p['category']
        && $q['id'] !== $p['id'] && array_intersect($q['tags'], $p['tags'])), 0, 6);
    $specs = '';
    foreach (['Weight' => mt_rand(1, 9000) . ' g', 'Width' => mt_rand(5, 200) . ' cm',
                 'Colour' => ucfirst(WORDS[mt_rand(0, 25)]), 'Warranty' => mt_rand(1, 5) . ' years']
             as $k => $v) {
        $specs .= "<tr><th>$k</th><td>" . htmlspecialchars($v) . '</td></tr>';
    }
    $html = sprintf('<h1>%s</h1><p class="sku">%s</p><p class="price">%s</p><p>%s</p>',
        htmlspecialchars($p['name']), $p['sku'], price_text($p['price']),
        nl2br(htmlspecialchars(wordwrap($p['text'], 72))));
    $html .= '<table class="specs">' . $specs . '</table><p>Rating: '
        . str_repeat('*', (int)round($p['rating'])) . str_pad('', 5 - (int)round($p['rating']), '.')
        . '</p><h2>Related</h2><div class="grid">';
    foreach ($related as $q) {
        $html .= card($q);
    }
    $site->page('/p/' . $p['slug'] . '.html', $p['name'], $p['category'], $html . '</div>');
}

function news_page(Site $site, array $n): void
{
    $html = '<article><h1>' . htmlspecialchars($n['title']) . '</h1><p class="meta">'
        . $n['date'] . ' by ' . htmlspecialchars($n['author']) . '</p>';
    foreach ($n['paragraphs'] as $i => $para) {
        $para = preg_replace('/\b(' . implode('|', array_slice(WORDS, 0, 5)) . ')\b/',
            '<em>$1</em>', htmlspecialchars($para));
        $html .= ($i === 0 ? '<p class="lead">' : '<p>') . $para . '</p>';
    }
    $site->page("/news/{$n['id']}.html", $n['title'], 'News', $html . '</article>');
}

function search_page(Site $site, array $catalogue, string $query): void
{
    $terms = array_filter(explode(' ', strtolower($query)));
    $hits = [];
    foreach ($catalogue as $p) {
        $score = 0;
        foreach ($terms as $t) {
            $score += substr_count($p['haystack'], $t);
        }
        if ($score > 0) {
            $hits[] = [$score, $p];
        }
    }
    usort($hits, fn($a, $b) => [$b[0], $a[1]['id']] <=> [$a[0], $b[1]['id']]);
    $html = sprintf('<h1>%d results for &quot;%s&quot;</h1><ol>', count($hits),
        htmlspecialchars($query));
    foreach (array_slice($hits, 0, 20) as [$score, $p]) {
        $snippet = substr($p['text'], 0, 120);
        foreach ($terms as $t) {
            $snippet = str_ireplace($t, "<mark>$t</mark>", $snippet);
        }
        $html .= "<li><a href=\"/p/{$p['slug']}.html\">" . htmlspecialchars($p['name'])
            . "</a> ($score) <p>$snippet...</p></li>";
    }
    $site->page('/search/' . rawurlencode(str_replace(' ', '_', $query)) . '.html',
        "Search: $query", 'Home', $html . '</ol>', $query);
}

if ($argc !== 3) {
    fwrite(STDERR, "usage: php corvane.php OUT_DIR PAGES\n");
    exit(2);
}
[$script, $out, $limit] = $argv;
$site = new Site($out, (int)$limit);
$catalogue = make_catalogue(300);
$news = make_news(40);

$featured = array_slice($catalogue, 0, 12);
$home = '<h1>Welcome</h1><p>' . sentence() . '</p><div class="grid">';
foreach ($featured as $p) {
    $home .= card($p);
}
$site->page('/index.html', 'Home', 'Home', $home . '</div>');
category_pages($site, $catalogue);
$queue = array_keys($catalogue);
$step = 0;
while (!$site->full()) {
    $kind = $step % 5;
    if ($kind === 4 && $step / 5 < count($news)) {
        news_page($site, $news[intdiv($step, 5) + 1]);
    } elseif ($kind === 3) {
        search_page($site, $catalogue, words(mt_rand(1, 2)));
    } else {
        product_page($site, $catalogue[$queue[$step % count($queue)]], $catalogue);
    }
    $step++;
}
$map = '';
foreach ($site->pages() as $path => $info) {
    $map .= sprintf("%-60s %8d %s %s\n", $path, $info['size'], $info['etag'], $info['title']);
}
file_put_contents("$out/sitemap.txt", $map);
printf("%d pages, %d bytes\n", count($site->pages()), $site->bytes());
